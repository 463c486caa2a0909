#!/bin/sh
# Lumora: gives a user access to the parallel port through ppdev.
#   - loads the ppdev kernel module now and at every boot;
#   - adds a udev rule so /dev/parport* belong to the group lp (mode 0660);
#   - adds the user to the group lp.
# Run it as the user who runs Lumora: it asks for administrator rights through
# pkexec when needed. It prints every step it takes.
set -eu

# The user to give access: the one named by the first argument (the re-run
# under pkexec passes it on), else the one sudo ran us for, else ourselves.
target_user=${1:-${SUDO_USER:-$(id -un)}}

if [ "$(id -u)" -ne 0 ]; then
    echo "Нужны права администратора: запрашиваю их через pkexec…"
    script=$(readlink -f "$0")
    exec pkexec /bin/sh "$script" "$target_user"
fi

echo "Загружаю модуль ядра ppdev…"
if modprobe ppdev; then
    echo "  модуль ppdev загружен"
else
    echo "  не удалось загрузить модуль ppdev" >&2
    exit 1
fi

echo ppdev > /etc/modules-load.d/lumora-ppdev.conf
echo "  /etc/modules-load.d/lumora-ppdev.conf: ppdev загружается при каждой загрузке системы"

rule=/etc/udev/rules.d/60-lumora-parport.rules
echo 'SUBSYSTEM=="ppdev", KERNEL=="parport[0-9]*", GROUP="lp", MODE="0660"' > "$rule"
echo "  $rule: /dev/parport* принадлежат группе lp (права 0660)"
udevadm control --reload-rules 2>/dev/null || true
udevadm trigger --subsystem-match=ppdev 2>/dev/null || true

if [ "$target_user" = root ]; then
    echo "Пользователь root и так имеет доступ к порту."
elif id -nG "$target_user" | tr ' ' '\n' | grep -qx lp; then
    echo "Пользователь $target_user уже в группе lp."
else
    usermod -a -G lp "$target_user"
    echo "Пользователь $target_user добавлен в группу lp: войдите в систему заново, чтобы это вступило в силу."
fi

for port in /dev/parport*; do
    [ -e "$port" ] && echo "Найден порт: $port ($(stat -c '%G %a' "$port"))"
done
[ -e /dev/parport0 ] || echo "Внимание: /dev/parport0 не найден. Есть ли в компьютере параллельный порт?"
echo "Готово. Перезапустите Lumora."
