#!/usr/bin/env bash
# A password in a line database address is never printed, however the address was typed: as a
# URI with escapes libpq refuses (%zz, %00) and quotes back, with or without a user, as keyword
# pairs quoted or fallen apart without quotes, after --line-db= with a space; by forward,
# report, trace and program, as text and as JSON. Each run also ends (an address that does not
# parse never hangs start-up). No server is needed: each address fails before or at connecting.
set -u
cli=$1 examples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
: >"$tmp/record.csv"
# Nothing listens on port 1 of the loopback address: a connection is refused at once.
forms=(
  "--line-db|postgresql://station1:Sekr3tPw%zz@127.0.0.1:1/ctrlprog_line"
  "--line-db|postgresql://station1:Sekr3tPw%00@127.0.0.1:1/ctrlprog_line"
  "--line-db|postgresql://:Sekr3tPw%zz@127.0.0.1:1/ctrlprog_line"
  "--line-db|postgresql://station1:Sekr3tPw@127.0.0.1:1/ctrlprog_line"
  "--line-db|postgresql://station1@127.0.0.1:1/ctrlprog_line?password=Sekr3tPw%zz"
  "--line-db|postgresql://station1@[::1/ctrlprog_line?password=Sekr3tPw"
  "--line-db|host=127.0.0.1 port=1 user=station1 password=Sekr3tPw dbname=ctrlprog_line"
  "--line-db|host=127.0.0.1 port=1 password='Sekr3t Pw\\'s' dbname=ctrlprog_line"
  "--line-db|host=127.0.0.1 port=1 password=Sekr3tPw dbname"
  "--line-db|host=127.0.0.1|port=1|password=Sekr3tPw|dbname=ctrlprog_line"
  "--line-db=|postgresql://station1:Sekr3tPw@127.0.0.1:1/ctrlprog_line"
  "--line-db=host=127.0.0.1|password=Sekr3tPw"
)
commands=(
  "forward --record $tmp/record.csv"
  "report"
  "report --json"
  "trace SN-1"
  "trace SN-1 --json"
  "program --port $tmp/no-port --file $examples/example.asv --count 1 --timeout 5 --record $tmp/p.csv"
  "program --port $tmp/no-port --file $examples/example.asv --count 1 --timeout 5 --record $tmp/p.csv --json"
)
cases=0
for form in "${forms[@]}"; do
  IFS='|' read -r -a words <<<"$form"
  for command in "${commands[@]}"; do
    cases=$((cases + 1))
    # shellcheck disable=SC2086
    timeout 20 "$cli" $command "${words[@]}" >"$tmp/out" 2>&1
    status=$?
    if [ $status = 124 ]; then
      echo "FAIL did not end: $command ${words[*]}"; fail=1
    elif grep -q 'Sekr3t' "$tmp/out"; then
      echo "FAIL password printed: $command ${words[*]}"; cat "$tmp/out"; fail=1
    fi
  done
done
[ $fail = 0 ] && echo "ok   $cases runs over ${#forms[@]} typed forms: each ended, none printed the password"
exit $fail
