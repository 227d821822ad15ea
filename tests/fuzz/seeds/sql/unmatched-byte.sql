DATALOG SCHEMA emp(ename, edept);
SELECT x.ename FROM emp x, emp y
WHERE x.ename != y.ename;
