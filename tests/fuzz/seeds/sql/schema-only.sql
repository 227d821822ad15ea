DATALOG SCHEMA emp(ename, edept);
