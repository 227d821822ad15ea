DATALOG SCHEMA emp(ename, edept);
WITH v(n) AS (SELECT ename FROM emp)
UNLESS (EXISTS SELECT ename FROM emp WHERE edept = 'hr')
SELECT n FROM v;
