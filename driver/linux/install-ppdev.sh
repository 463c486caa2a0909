#!/bin/sh
# Lumora: gives a user access to the parallel port through ppdev.
#   - loads the ppdev kernel module now and at every boot;
#   - adds a udev rule so /dev/parport* belong to the group lp (mode 0660);
#   - adds the user to the group lp.
# Run it as the user who runs Lumora: it asks for administrator rights through
# pkexec when needed. It prints every step it takes.
#   install-ppdev.sh [--language ru|en] [USER]
# It speaks Russian or English: as --language says (Lumora's window passes its
# own), else as the locale says (LC_ALL, LC_MESSAGES, LANG): Russian for a
# Russian one, English for any other.
set -eu

language=
if [ "${1:-}" = --language ] && [ $# -ge 2 ]; then
    language=$2
    shift 2
fi
if [ "$language" != ru ] && [ "$language" != en ]; then
    case ${LC_ALL:-${LC_MESSAGES:-${LANG:-}}} in
        ru*) language=ru ;;
        *) language=en ;;
    esac
fi

# say RUSSIAN ENGLISH: one line in the chosen language.
say() {
    if [ "$language" = ru ]; then printf '%s\n' "$1"; else printf '%s\n' "$2"; fi
}

# The user to give access: the one named by the argument (the re-run under
# pkexec passes it on), else the one sudo ran us for, else ourselves.
target_user=${1:-${SUDO_USER:-$(id -un)}}

if [ "$(id -u)" -ne 0 ]; then
    say "Нужны права администратора: запрашиваю их через pkexec…" \
        "Administrator rights are needed: asking for them through pkexec…"
    script=$(readlink -f "$0")
    exec pkexec /bin/sh "$script" --language "$language" "$target_user"
fi

say "Загружаю модуль ядра ppdev…" "Loading the kernel module ppdev…"
if modprobe ppdev; then
    say "  модуль ppdev загружен" "  the module ppdev is loaded"
else
    say "  не удалось загрузить модуль ppdev" "  the module ppdev could not be loaded" >&2
    exit 1
fi

echo ppdev > /etc/modules-load.d/lumora-ppdev.conf
say "  /etc/modules-load.d/lumora-ppdev.conf: ppdev загружается при каждой загрузке системы" \
    "  /etc/modules-load.d/lumora-ppdev.conf: ppdev is loaded at every boot"

rule=/etc/udev/rules.d/60-lumora-parport.rules
echo 'SUBSYSTEM=="ppdev", KERNEL=="parport[0-9]*", GROUP="lp", MODE="0660"' > "$rule"
say "  $rule: /dev/parport* принадлежат группе lp (права 0660)" \
    "  $rule: /dev/parport* belong to the group lp (mode 0660)"
udevadm control --reload-rules 2>/dev/null || true
udevadm trigger --subsystem-match=ppdev 2>/dev/null || true

if [ "$target_user" = root ]; then
    say "Пользователь root и так имеет доступ к порту." "The user root has access to the port already."
elif id -nG "$target_user" | tr ' ' '\n' | grep -qx lp; then
    say "Пользователь $target_user уже в группе lp." "The user $target_user is in the group lp already."
else
    usermod -a -G lp "$target_user"
    say "Пользователь $target_user добавлен в группу lp: войдите в систему заново, чтобы это вступило в силу." \
        "The user $target_user is added to the group lp: log in again for it to take effect."
fi

for port in /dev/parport*; do
    [ -e "$port" ] && say "Найден порт: $port ($(stat -c '%G %a' "$port"))" "Port found: $port ($(stat -c '%G %a' "$port"))"
done
[ -e /dev/parport0 ] || say "Внимание: /dev/parport0 не найден. Есть ли в компьютере параллельный порт?" \
    "Note: /dev/parport0 was not found. Has this computer a parallel port?"
say "Готово. Перезапустите Lumora." "Done. Start Lumora again."
