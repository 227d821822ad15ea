DATALOG SCHEMA emp(ename, edept);
SELECT ename FROM emp WHERE edept = 'it';
SELECT edept FROM emp;
