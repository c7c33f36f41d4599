# Sourced by the ODBC scripts' .before files: registers the SQLite 3 ODBC driver in the
# run's own ODBC folder ($ODBCSYSINI, set by run_script.sh), also under the name "SQL
# Server" when ODBC_SQL_SERVER=1, and a data source "hxtest" on the database file
# $PWD/odbc.db, which it fills with five rows.
driver=""
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so /usr/lib64/odbc/libsqlite3odbc.so; do
  if [ -f "$candidate" ]; then driver="$candidate"; break; fi
done
[ -n "$driver" ] || { echo "the SQLite 3 ODBC driver (libsqliteodbc) is not installed"; exit 1; }
{
  printf '[SQLite3]\nDescription=SQLite 3 ODBC driver\nDriver=%s\n' "$driver"
  if [ "${ODBC_SQL_SERVER:-0}" = "1" ]; then
    printf '\n[SQL Server]\nDescription=stands in for the server driver\nDriver=%s\n' "$driver"
  fi
} > "$ODBCSYSINI/odbcinst.ini"
printf '[hxtest]\nDriver=SQLite3\nDatabase=%s/odbc.db\n' "$PWD" > "$ODBCSYSINI/odbc.ini"
sqlite3 odbc.db <<'SQL'
create table rows(id integer, name varchar(20), amount double, flag bit, small smallint, big bigint,
                  born timestamp, note text, data blob);
insert into rows values (1, 'one', 1.5, 1, -3, 3000000000, '2021-03-04 05:06:07.250', 'first', x'00ff');
insert into rows values (2, 'two', 2.5, 0, 4, 4, '2020-02-29 00:00:00', null, null);
insert into rows values (3, 'three', 3.5, 1, 5, 5, '1999-12-31 23:59:59', 'third', x'01');
insert into rows values (4, 'four', 4.5, 0, 6, 6, '2000-01-01 12:00:00', 'fourth', x'02');
insert into rows values (5, 'five', 5.5, 1, 7, 7, '2001-01-01 00:00:00', 'fifth', x'03');
create table log(x integer);
SQL
