DATALOG SCHEMA r(ra, rb);
-- a reads b by b's column m before b is defined
WITH a(k) AS (SELECT z.m FROM b z), b(m, n) AS (SELECT x.p, x.q FROM r x(p, q)) SELECT a.k FROM a;
