num(0,2).
num(1,9).
num(2,12).
num(3,12).
num(4,1).
num(5,4).
num(6,1).
num(7,7).
num(8,12).
num(9,7).
num(10,7).
num(11,10).
num(12,6).
num(13,12).
num(14,3).
num(15,1).
num(16,7).
num(17,0).
succ(0,1).
succ(1,2).
succ(2,3).
succ(3,4).
succ(4,5).
succ(5,6).
succ(6,7).
succ(7,8).
succ(8,9).
succ(9,10).
succ(10,11).
succ(11,12).
succ(12,13).
succ(13,14).
succ(14,15).
succ(15,16).
succ(16,17).
pick(I) v skip(I) :- num(I,V).
:- not #sum{V,I: pick(I), num(I,V)} = 56.
:- #count{I: pick(I)} < 6.
:- #times{V,I: pick(I), num(I,V), V < 4} > 500.
chain(0) :- pick(0).
chain(J) :- chain(I), pick(J), succ(I,J).
:- #count{I: chain(I)} > 4.
