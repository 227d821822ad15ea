DATALOG SCHEMA r(ra, rb);
-- the same name and arity, the columns in another order
WITH t(tb, ta) AS (SELECT r.ra, r.rb FROM r),
     t(ta, tb) AS (SELECT r.ra, r.rb FROM r)
SELECT x.ta FROM t x;
