DATALOG SCHEMA r(a), s(b);
-- set operations compare whole values: ab and "ab" are two rows, which
-- SQL would take for one text (see README)
SELECT a FROM r UNION SELECT b FROM s;
