p(1..3). -p(2). q(X) :- p(X), X < 3, #int(X).
#maxint = 10.
