node(0).
node(1).
node(2).
node(3).
node(4).
node(5).
node(6).
node(7).
node(8).
node(9).
node(10).
node(11).
e(0,6).
e(0,7).
e(0,8).
e(0,9).
e(0,10).
e(0,11).
e(1,2).
e(1,3).
e(1,4).
e(1,5).
e(1,7).
e(2,9).
e(3,5).
e(3,6).
e(3,8).
e(3,9).
e(3,10).
e(4,7).
e(4,11).
e(5,11).
e(6,10).
e(7,11).
e(8,10).
e(10,11).
col(X,red) v col(X,green) v col(X,blue) :- node(X).
:- e(X,Y), col(X,C), col(Y,C).
:~ col(X,red). [1:1]
:~ col(X,green), node(X), X < 4. [2:2]
