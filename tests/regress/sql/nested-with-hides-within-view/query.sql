DATALOG SCHEMA r(x), s(y);
-- the inner view r is seen only inside the view v; the last SELECT reads the relation r
WITH v(u) AS (WITH r(x) AS (SELECT y FROM s) SELECT x FROM r)
SELECT u FROM v UNION SELECT x FROM r;
