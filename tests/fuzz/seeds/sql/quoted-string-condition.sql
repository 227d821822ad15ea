DATALOG SCHEMA city(name, country);
SELECT country FROM city WHERE name = 'New York';
