-- Inside the WITH, t is the view, whose only column is y: the unqualified
-- a is r's. After the WITH, t's own column a counts again.
DATALOG SCHEMA r(a, b), t(a);
WITH t(y) AS (SELECT b FROM r) SELECT a FROM r, t;
SELECT a FROM t;
