DATALOG SCHEMA emp(ename, edept);
-- pairs of colleagues, each pair once; none from HR
SELECT x.ename, y.ename FROM emp x, emp y
WHERE x.edept = y.edept AND x.ename < y.ename AND x.edept <> 'hr';
