DATALOG SCHEMA r(a);
-- v1 takes v2 before v2 is defined
WITH RECURSIVE v1(c) AS (SELECT a FROM r, v2), v2(b) AS (SELECT a FROM r)
SELECT c FROM v1;
