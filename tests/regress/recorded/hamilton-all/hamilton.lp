node(0).
node(1).
node(2).
node(3).
node(4).
node(5).
node(6).
node(7).
node(8).
e(0,6).
e(0,7).
e(0,8).
e(1,2).
e(1,5).
e(2,4).
e(2,5).
e(3,0).
e(3,1).
e(3,5).
e(3,6).
e(3,7).
e(4,3).
e(5,6).
e(6,0).
e(6,7).
e(7,0).
e(7,3).
e(7,4).
e(7,8).
e(8,1).
e(8,3).
e(8,6).
start(0).
in(X,Y) v out(X,Y) :- e(X,Y).
:- in(X,Y), in(X,Z), Y != Z.
:- in(X,Y), in(Z,Y), X != Z.
hasin(Y) :- in(X,Y).
:- node(X), not hasin(X).
reached(X) :- start(X).
reached(Y) :- reached(X), in(X,Y).
:- node(X), not reached(X).
