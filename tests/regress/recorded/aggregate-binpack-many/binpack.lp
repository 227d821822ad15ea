item(0). w(0,3).
item(1). w(1,2).
item(2). w(2,5).
item(3). w(3,2).
item(4). w(4,8).
item(5). w(5,8).
item(6). w(6,8).
item(7). w(7,7).
item(8). w(8,4).
item(9). w(9,2).
item(10). w(10,8).
item(11). w(11,1).
item(12). w(12,7).
item(13). w(13,7).
item(14). w(14,1).
bin(0).
bin(1).
bin(2).
bin(3).
bin(4).
in(0,0) v in(0,1) v in(0,2) v in(0,3) v in(0,4) :- item(0).
in(1,0) v in(1,1) v in(1,2) v in(1,3) v in(1,4) :- item(1).
in(2,0) v in(2,1) v in(2,2) v in(2,3) v in(2,4) :- item(2).
in(3,0) v in(3,1) v in(3,2) v in(3,3) v in(3,4) :- item(3).
in(4,0) v in(4,1) v in(4,2) v in(4,3) v in(4,4) :- item(4).
in(5,0) v in(5,1) v in(5,2) v in(5,3) v in(5,4) :- item(5).
in(6,0) v in(6,1) v in(6,2) v in(6,3) v in(6,4) :- item(6).
in(7,0) v in(7,1) v in(7,2) v in(7,3) v in(7,4) :- item(7).
in(8,0) v in(8,1) v in(8,2) v in(8,3) v in(8,4) :- item(8).
in(9,0) v in(9,1) v in(9,2) v in(9,3) v in(9,4) :- item(9).
in(10,0) v in(10,1) v in(10,2) v in(10,3) v in(10,4) :- item(10).
in(11,0) v in(11,1) v in(11,2) v in(11,3) v in(11,4) :- item(11).
in(12,0) v in(12,1) v in(12,2) v in(12,3) v in(12,4) :- item(12).
in(13,0) v in(13,1) v in(13,2) v in(13,3) v in(13,4) :- item(13).
in(14,0) v in(14,1) v in(14,2) v in(14,3) v in(14,4) :- item(14).
:- bin(B), #sum{W,X: in(X,B), w(X,W)} > 23.
:- bin(B), #count{X: in(X,B)} > 4.
:- bin(B), B < 2, #max{W: in(X,B), w(X,W)} > 7.
low(X) :- item(X), #min{B: in(X,B)} < 2.
:- #count{X: low(X)} < 5.
