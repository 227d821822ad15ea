DATALOG SCHEMA r(ra, rb), t(ta, tb);
-- the view has a column the declared t lacks, and its own order
WITH v1(c, d) AS (SELECT x.ta, x.tb FROM t x, r WHERE x.tb = r.ra),
     t(q, tb, ta) AS (SELECT r.rb, r.ra, r.rb FROM r)
SELECT v1.c, v1.d FROM v1;
