DATALOG SCHEMA r(a);
-- u is not declared and its facts are read after this file: its rows
-- multiply those of r all the same
SELECT a FROM r, u;
