DATALOG SCHEMA r(ra, rb), t(ta, tb);
-- v1 reads t before t's view is defined: by the view's column ta, not by
-- the place ta has in the declared t
WITH v1(c) AS (SELECT x.ta FROM t x),
     t(tb, ta) AS (SELECT r.ra, r.rb FROM r)
SELECT v1.c FROM v1;
