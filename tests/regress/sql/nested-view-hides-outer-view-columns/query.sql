-- The inner t hides the outer view t(a) within the view v: there the
-- unqualified a is r's. Outside v, the outer t answers to a.
DATALOG SCHEMA r(a, b), t(a);
WITH t(a) AS (SELECT b FROM r),
     v(x) AS (WITH t(y) AS (SELECT b FROM r) SELECT a FROM r, t)
SELECT x FROM v UNION SELECT a FROM t;
