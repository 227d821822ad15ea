#import(dsn, "u", "p", "SELECT", pred, type: INT).
#export(dsn, "u", "p", pred, tab).
