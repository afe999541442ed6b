#!/bin/bash
# What every set of test hosts on this machine is made of (tests/loopback_hosts.sh,
# tests/cluster_hosts.sh): keys of the run's own, a user a host made for the run who logs in by
# that key alone, an sshd config that listens on one loopback address and port and lets that
# user alone in, and the host's entry in the run's known_hosts and ssh config. Source it, then:
#
#   new_host_keys WORK                        # WORK/host_key, WORK/client_key, an empty
#                                             # WORK/known_hosts and WORK/ssh_config
#   add_login_user USER WORK                  # USER logs in by WORK/client_key alone
#   write_sshd_config WORK I ADDRESS PORT USER [LINE ...]
#                                             # WORK/sshd_configI: its pid in WORK/sshdI.pid;
#                                             # each LINE added as it is
#   add_ssh_host WORK NAME ADDRESS PORT USER [LINE ...]
#                                             # NAME in WORK/ssh_config, its key known
#
# Needs root, ssh and sshd. Tested by the tests that start the hosts: tests/parallel_lines.sh
# and tests/cluster_faults.sh (.ci/run runs both).

new_host_keys() { # new_host_keys WORK
  ssh-keygen -q -t ed25519 -N '' -f "$1/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$1/client_key"
  chmod 600 "$1"/*key*
  mkdir -p /run/sshd
  : >"$1/known_hosts"
  : >"$1/ssh_config"
}

add_login_user() { # add_login_user USER WORK
  local home
  id "$1" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$1"
  usermod --password '*' "$1" # no password, but not locked: sshd takes its key alone
  home=$(getent passwd "$1" | cut -d: -f6)
  install -d -m 700 -o "$1" "$home/.ssh"
  install -m 600 -o "$1" "$2/client_key.pub" "$home/.ssh/authorized_keys"
}

write_sshd_config() { # write_sshd_config WORK I ADDRESS PORT USER [LINE ...]
  local work=$1 i=$2 address=$3 port=$4 user=$5
  shift 5
  {
    cat <<END
ListenAddress $address
Port $port
HostKey $work/host_key
PidFile $work/sshd$i.pid
AllowUsers $user
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
UsePAM no
MaxStartups 100
MaxSessions 100
END
    [ $# = 0 ] || printf '%s\n' "$@"
  } >"$work/sshd_config$i"
}

add_ssh_host() { # add_ssh_host WORK NAME ADDRESS PORT USER [LINE ...]
  local work=$1 name=$2 address=$3 port=$4 user=$5
  shift 5
  echo "[$address]:$port $(cut -d' ' -f1-2 "$work/host_key.pub")" >>"$work/known_hosts"
  {
    cat <<END
Host $name
  HostName $address
  Port $port
  User $user
  IdentityFile $work/client_key
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
END
    [ $# = 0 ] || printf '  %s\n' "$@"
  } >>"$work/ssh_config"
}
