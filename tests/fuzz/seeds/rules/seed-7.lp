p(X) :- q(Y), X = #count{Z : r(Z,Y)} < 3.
a, not b ?
