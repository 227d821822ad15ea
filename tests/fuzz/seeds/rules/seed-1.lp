a v b. c :- a, not b.
:- a, b.
