#!/usr/bin/env bash
# The winget manifest the build writes beside the executable, and the release folder: each
# manifest file valid against the official schema by a real validator, each field as the build
# and the signed file say; the release's setup file the executable's very bytes, its manifests
# where the community repository keeps them, and its SHA256SUMS as sha256sum -c checks it.
# usage: winget_manifest.sh EXE SCHEMA_DIR IDENTIFIER VERSION NAME PUBLISHER PRODUCT_CODE EXIT_CODES_HEADER
#        SETUP_NAME LICENSE PRODUCT_PAGE SUPPORT_URL
set -euo pipefail
release="$(dirname "$1")/release"
(cd "$release" && sha256sum -c --quiet SHA256SUMS) || { echo "FAIL: the release's SHA256SUMS does not check"; exit 1; }
[ "$(cd "$release" && find . -type f | sort | tr '\n' ' ')" = "./$9 ./SHA256SUMS $(cd "$release" && find ./manifests -type f | sort | tr '\n' ' ')" ] \
    || { echo "FAIL: the release holds $(cd "$release" && find . -type f | tr '\n' ' ')"; exit 1; }
[ "$(grep -c . "$release/SHA256SUMS")" = 4 ] || { echo "FAIL: SHA256SUMS does not name the setup file and the three manifests"; exit 1; }
python3 - "$@" <<'PY'
import hashlib, json, os, re, sys
import jsonschema, yaml
exe, schemas, identifier, version, name, publisher, key, header, setup, license_name, page, support = sys.argv[1:13]
release = os.path.join(os.path.dirname(exe), 'release')
failures = []
if open(os.path.join(release, setup), 'rb').read() != open(exe, 'rb').read():
    failures.append('the release\'s %s is not the executable' % setup)
publisher_part, package_part = identifier.split('.', 1)
in_release = os.path.join(release, 'manifests', identifier[0].lower(), publisher_part, package_part, version)
files = {'version': identifier + '.yaml', 'defaultLocale': identifier + '.locale.en-US.yaml',
         'installer': identifier + '.installer.yaml'}
for kind, file_name in files.items():
    if open(os.path.join(in_release, file_name), 'rb').read() != open(os.path.join(os.path.dirname(exe), 'winget', file_name), 'rb').read():
        failures.append('the release\'s %s is not the one beside the executable' % file_name)
folder = in_release
docs = {}
for kind, file_name in files.items():
    doc = yaml.safe_load(open(os.path.join(folder, file_name), encoding='utf-8'))
    schema = json.load(open(os.path.join(schemas, 'manifest.%s.1.10.0.json' % kind), encoding='utf-8'))
    validator = jsonschema.validators.validator_for(schema)(schema)
    for error in validator.iter_errors(doc):
        failures.append('%s: %s at %s' % (file_name, error.message, '/'.join(map(str, error.path))))
    docs[kind] = doc
    if doc.get('PackageIdentifier') != identifier or doc.get('PackageVersion') != version or doc.get('ManifestVersion') != '1.10.0':
        failures.append('%s names %r %r %r' % (file_name, doc.get('PackageIdentifier'), doc.get('PackageVersion'), doc.get('ManifestVersion')))

installer = docs['installer']
sha = hashlib.sha256(open(exe, 'rb').read()).hexdigest().upper()
if [i.get('InstallerSha256') for i in installer.get('Installers', [])] != [sha]:
    failures.append('the installer SHA-256 is not the executable\'s %s' % sha)
expected = {'InstallerType': 'exe', 'Scope': 'machine', 'ProductCode': key, 'UpgradeBehavior': 'install'}
for field, value in expected.items():
    if installer.get(field) != value:
        failures.append('installer %s is %r, not %r' % (field, installer.get(field), value))
if installer.get('InstallerSwitches', {}).get('Silent') != '--install all --quiet':
    failures.append('the silent switch is %r' % installer.get('InstallerSwitches'))
entries = installer.get('AppsAndFeaturesEntries', [])
if entries != [{'DisplayName': name, 'Publisher': publisher, 'DisplayVersion': version, 'ProductCode': key, 'InstallerType': 'exe'}]:
    failures.append('the Installed apps entry is %r' % entries)
locale = docs['defaultLocale']
if locale.get('Publisher') != publisher or locale.get('PackageName') != name:
    failures.append('the locale names %r %r' % (locale.get('Publisher'), locale.get('PackageName')))
site = re.match(r'^https?://[^/]+', page).group(0) + '/'
for field, value in {'License': license_name, 'PackageUrl': page, 'PublisherUrl': site, 'PublisherSupportUrl': support}.items():
    if locale.get(field) != value:
        failures.append('the locale\'s %s is %r, not %r' % (field, locale.get(field), value))

# Every code the manifest maps is one the command line exits with, and every code of the
# command line that winget has a response for is mapped.
codes = {int(c) for c in re.findall(r'^\s*exit\w+\s*=\s*(\d+)', open(header, encoding='utf-8').read(), re.M)}
mapped = {c['InstallerReturnCode']: c['ReturnResponse'] for c in installer.get('ExpectedReturnCodes', [])}
for code in mapped:
    if code not in codes:
        failures.append('the manifest maps %d, which the installer never exits with' % code)
for code, response in {2: 'invalidParameter', 32: 'packageInUse', 112: 'diskFull', 1602: 'cancelledByUser', 1618: 'installInProgress',
                       1638: 'downgrade', 3010: 'rebootRequiredToFinish'}.items():
    if mapped.get(code) != response:
        failures.append('exit code %d is mapped to %r, not %r' % (code, mapped.get(code), response))
for f in failures:
    print('FAIL: ' + f)
print('winget manifest: %d files checked against the 1.10.0 schemas' % len(files))
sys.exit(1 if failures else 0)
PY
