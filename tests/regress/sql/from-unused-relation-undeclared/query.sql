DATALOG SCHEMA t(y);
-- r and s are not declared: their atoms take the arity of their facts, and
-- their rows multiply those of t
SELECT y FROM t, r, s;
