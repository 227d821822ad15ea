DATALOG SCHEMA r(ra, rb);
SELECT x.ra FROM r x(ra, rb, rc);
