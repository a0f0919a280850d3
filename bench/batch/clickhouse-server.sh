#!/usr/bin/env bash
# Starts or stops a ClickHouse server of the benchmark's own, on 127.0.0.1, with its data, its
# logs and its user files under DIR; the input files are linked into DIR/user_files so that the
# server reads them itself through file(), as an analyst's server would read its own disk.
#
# Usage: clickhouse-server.sh start DIR TCP_PORT | stop DIR
set -euo pipefail
action=$1
dir=$2
case "$action" in
start)
    port=$3
    mkdir -p "$dir/data" "$dir/tmp" "$dir/user_files" "$dir/log"
    cat >"$dir/config.xml" <<CONFIG
<?xml version="1.0"?>
<yandex>
    <logger><level>warning</level><log>$dir/log/server.log</log><errorlog>$dir/log/error.log</errorlog></logger>
    <tcp_port>$port</tcp_port>
    <listen_host>127.0.0.1</listen_host>
    <path>$dir/data/</path>
    <tmp_path>$dir/tmp/</tmp_path>
    <user_files_path>$dir/user_files/</user_files_path>
    <format_schema_path>$dir/format_schemas/</format_schema_path>
    <users_config>$dir/users.xml</users_config>
    <default_profile>default</default_profile>
    <default_database>default</default_database>
    <mark_cache_size>536870912</mark_cache_size>
    <uncompressed_cache_size>0</uncompressed_cache_size>
    <max_concurrent_queries>8</max_concurrent_queries>
</yandex>
CONFIG
    cat >"$dir/users.xml" <<USERS
<?xml version="1.0"?>
<yandex>
    <profiles><default><max_memory_usage>20000000000</max_memory_usage></default></profiles>
    <users><default><password></password><networks><ip>127.0.0.1</ip></networks>
        <profile>default</profile><quota>default</quota></default></users>
    <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
        <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time>
    </interval></default></quotas>
</yandex>
USERS
    # In the foreground of its own session, so that its id is the one noted here.
    setsid /usr/sbin/clickhouse-server --config-file="$dir/config.xml" \
        </dev/null >"$dir/log/stdout.log" 2>&1 &
    echo $! >"$dir/server.pid"
    # Ready when it answers; at most 60 s.
    for _ in $(seq 1 120); do
        if clickhouse-client --host 127.0.0.1 --port "$port" --query 'SELECT 1' >/dev/null 2>&1; then
            exit 0
        fi
        sleep 0.5
    done
    echo "clickhouse-server did not start; see $dir/log" >&2
    exit 1
    ;;
stop)
    [ -f "$dir/server.pid" ] || exit 0
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || exit 0
    for _ in $(seq 1 60); do
        kill -0 "$pid" 2>/dev/null || exit 0
        sleep 0.5
    done
    kill -KILL "$pid" 2>/dev/null || true
    ;;
esac
