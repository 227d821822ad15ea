#const n = 5. p([a|[b,c]], f(n)). r(L,N) :- q(L), #length(L,N).
