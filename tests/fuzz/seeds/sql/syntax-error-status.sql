DATALOG SCHEMA emp(ename, edept);
SELECT ename FROM emp;
SELECT ename FROM emp WHERE (edept = ename);
