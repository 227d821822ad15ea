DATALOG SCHEMA r(ra, rb), t(ta, tb);
-- v1 reads t by its column ta before t's view is defined; that view names
-- ta twice
WITH v1(c) AS (SELECT x.ta FROM t x),
     t(ta, ta) AS (SELECT r.ra, r.rb FROM r)
SELECT v1.c FROM v1;
