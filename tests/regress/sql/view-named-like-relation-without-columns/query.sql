DATALOG SCHEMA r(ra, rb), t(ta, tb);
-- the view t names no columns, so x.ta names none of them
WITH v1(c) AS (SELECT x.ta FROM t x),
     t AS (SELECT r.rb, r.ra FROM r)
SELECT v1.c FROM v1;
