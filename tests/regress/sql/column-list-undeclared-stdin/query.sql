-- r declares no columns: the shorter list names its first one
SELECT x.k FROM r x(k);
