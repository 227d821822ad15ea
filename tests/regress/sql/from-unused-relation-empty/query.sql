DATALOG SCHEMA r(x), t(y);
-- r is empty, so the product is empty though no column of r is named
SELECT y FROM t, r;
