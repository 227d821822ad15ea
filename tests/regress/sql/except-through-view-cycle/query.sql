DATALOG SCHEMA p(a), v2(y);
-- v1 takes away v2, which is made of v1: no answer can be computed
WITH v1(x) AS (SELECT a FROM p EXCEPT SELECT y FROM v2),
     v2(y) AS (SELECT x FROM v1)
SELECT x FROM v1;
