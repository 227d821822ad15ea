DATALOG SCHEMA emp(name, dept);
SELECT name FROM emp WHERE dept = 'hr';
