DATALOG SCHEMA r(ra, rb), t(ta, tb);
-- within w, t is the view: v1 reads it before its definition, v2 after;
-- u, outside the inner WITH, reads the declared t
WITH w(c) AS (WITH v1(c) AS (SELECT x.ta FROM t x),
                   t(tb, ta) AS (SELECT r.ra, r.rb FROM r),
                   v2(c) AS (SELECT z.tb FROM t z)
              SELECT v1.c FROM v1 UNION SELECT v2.c FROM v2),
     u(c) AS (SELECT y.ta FROM t y)
SELECT w.c FROM w UNION SELECT u.c FROM u;
