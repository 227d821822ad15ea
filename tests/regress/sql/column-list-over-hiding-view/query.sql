-- r is the view r(c, d): k1's column list names its first column a, k2
-- shows c and d only, so the unqualified a is k1's.
DATALOG SCHEMA r(a, b), t(a);
WITH r(c, d) AS (SELECT a, a FROM t) SELECT a FROM r k1(a), r k2;
