-- every name with its number, and the guests
DATALOG SCHEMA person(name, num), guest(gname, note);
WITH named(n, k) AS (SELECT name, num FROM person)
SELECT n, k FROM named
UNION
SELECT gname, note FROM guest;
