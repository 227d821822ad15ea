DATALOG SCHEMA r(ra, rb);
-- b has no column mm: refused where a reads it
WITH a(k) AS (SELECT z.mm FROM b z),
     b(m, n) AS (SELECT x.p, x.q FROM r x(p, q))
SELECT a.k FROM a;
