DATALOG SCHEMA r(ra, rb);
-- the list swaps the view's columns: x.q is v's first column
WITH v(p, q) AS (SELECT ra, rb FROM r) SELECT x.q FROM v x(q, p);
