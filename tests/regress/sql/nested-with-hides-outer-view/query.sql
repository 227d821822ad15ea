DATALOG SCHEMA r(x), s(y);
-- inside v the inner view w hides the outer view w
WITH w(z) AS (SELECT x FROM r),
     v(u) AS (WITH w(z) AS (SELECT y FROM s) SELECT z FROM w)
SELECT u FROM v;
