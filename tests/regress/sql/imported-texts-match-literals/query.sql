DATALOG SCHEMA emp(ename, dept);
SELECT ename FROM emp WHERE dept = 'sales';
