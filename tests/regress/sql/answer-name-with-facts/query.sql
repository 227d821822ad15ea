DATALOG SCHEMA s(c);
-- the facts before make the answer's predicate a relation
SELECT c FROM s;
