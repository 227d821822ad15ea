DATALOG SCHEMA emp(ename, edept);
SELECT ename FROM emp;
