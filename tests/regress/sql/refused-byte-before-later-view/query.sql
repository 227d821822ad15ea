-- The byte is refused before v2 is defined: it is the first error, not
-- the column y that v1 takes from v2.
DATALOG SCHEMA r(a, b);
WITH v1(x) AS (SELECT k.y FROM v2 k)
ÿ , v2(y) AS (SELECT a FROM r) SELECT x FROM v1;
