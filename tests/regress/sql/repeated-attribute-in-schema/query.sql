DATALOG SCHEMA t(ta, ta);
SELECT x.ta FROM t x;
