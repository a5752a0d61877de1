#!/usr/bin/python3
"""Writes session.json, the demo session of `make demo`: after "hello" the gateway answers with
a "welcome" full of made-up Brazilian communities, people and conversations, and replies to the
requests the client makes afterwards. Deterministic (fixed seed), so the file only changes when
this script does."""
import base64
import json
import random
import sys

rng = random.Random(20261219)
NOW = 1_766_100_000_000  # ms; messages are spread over the days before it

FIRST = ["Ana", "Bruno", "Carla", "Diego", "Eduarda", "Felipe", "Gabriela", "Heitor", "Isabela", "João",
         "Larissa", "Marcos", "Natália", "Otávio", "Paula", "Rafael", "Sofia", "Thiago", "Vitória", "Wesley",
         "Yasmin", "Caio", "Beatriz", "Lucas", "Mariana", "Pedro", "Lívia", "Gustavo", "Júlia", "Rodrigo"]
LAST = ["Souza", "Oliveira", "Santos", "Lima", "Ferreira", "Almeida", "Costa", "Ribeiro", "Carvalho",
        "Gomes", "Martins", "Araújo", "Barbosa", "Rocha", "Moreira"]
TONES = ["#dbff5a", "#08ec63", "#d0f4ec", "#f0f0f0", "#fc4f48"]
CITIES = ["São Paulo", "Recife", "Belo Horizonte", "Porto Alegre", "Salvador", "Fortaleza", "Curitiba",
          "Manaus", "Belém", "Florianópolis", "Goiânia", "Natal"]

COMMUNITIES = [
    ("Devs do Nordeste", "Programação, vagas e café com tapioca", ["geral", "vagas", "rust", "front-end"]),
    ("Forró & Código", "Música e tecnologia em Campina Grande", ["geral", "playlists", "eventos"]),
    ("Clube do Livro BH", "Um livro por mês, conversa toda semana", ["geral", "leitura-do-mes", "indicações"]),
    ("Futebol de Várzea SP", "Peladas, campeonatos e resenha", ["geral", "jogos", "resenha"]),
    ("Fotografia Analógica", "Filme, revelação e scanner", ["geral", "fotos", "laboratório"]),
    ("Jardinagem Urbana", "Hortas em apartamento e varanda", ["geral", "mudas", "pragas"]),
    ("Gamers do Sul", "Campanhas, torneios e noites de jogo", ["geral", "torneios", "clipes"]),
    ("Cozinha Mineira", "Pão de queijo, feijão tropeiro e doces", ["geral", "receitas", "fotos"]),
    ("Startups Recife", "Porto Digital e redondezas", ["geral", "pitch", "investimento"]),
    ("Surf Floripa", "Previsão, pranchas e caronas", ["geral", "previsão", "caronas"]),
    ("Design Brasil", "UI, tipografia e portfólios", ["geral", "feedback", "inspiração"]),
    ("Ciclistas de Curitiba", "Pedais de fim de semana", ["geral", "rotas", "manutenção"]),
]

LINES = [
    "Bom dia, pessoal! Alguém vai no encontro de sábado?", "Acabei de ver isso, muito bom 😄",
    "Concordo total. A gente podia marcar uma call pra discutir.", "Alguém tem indicação de curso?",
    "Hoje o trânsito tava impossível, cheguei atrasado de novo", "Passando pra deixar o link da apresentação",
    "Que demais! Parabéns pelo projeto 👏", "Vou testar hoje à noite e conto aqui",
    "Alguém mais teve problema com a atualização?", "Eita, não sabia disso", "Boa! Valeu pela dica",
    "Quem topa um café na sexta?", "Postei as fotos no canal certo agora, foi mal", "Kkkkkkk muito bom",
    "Se precisar de ajuda, me chama no privado", "Essa semana tá corrida, mas sábado eu apareço",
    "Acho que dá pra fazer isso em menos de uma hora", "Fechado então, te vejo lá",
    "Alguém sabe se o evento vai ser presencial?", "Tô pensando em começar um projeto novo sobre isso",
    "Obrigado, gente! Vocês são demais", "Chegou minha encomenda finalmente 🎉",
    "Choveu o dia inteiro aqui em Recife", "Recomendo demais o livro do mês",
]


def person(i):
    # The second round of first names takes other surnames: no two people share a name.
    name = f"{FIRST[i % len(FIRST)]} {LAST[(i * 7 + i // len(FIRST)) % len(LAST)]}"
    return {"id": f"u-{i:03d}", "name": name, "photo": f"avatar:{i % 32 + 1}", "tone": TONES[i % 5],
            "building": CITIES[i % len(CITIES)], "username": name.split()[0].lower() + str(i)}


PEOPLE = [person(i) for i in range(60)]
IDS = iter(range(1, 10**6))
ME = "u-demo"  # the identity scripts/demo writes
# The signed-in account of the demo identity, as the welcome and the token refresh carry it.
ACCOUNT = {"id": ME, "sub": "sub-demo", "username": "luana", "display_name": "Luana Pereira", "state": "active", "mode": "completo",
           "minor": False, "age": "adult", "verify": {"state": "none"}, "active_hours": 312.5, "staff": False,
           "limits": {"file_max": 104_857_600, "bytes_day": 2_147_483_648, "uploads_day": 200, "communities": 20,
                      "channels": 100, "screen": "1080p60", "camera": "720p", "viewers": 50, "ai_day": 40,
                      "ai_images_day": 5, "apps": 10, "apps_listed": 3, "highlights": 3, "profile": []},
           "settings": {"dm_from": "comunidades", "calls_from": "amigos", "discoverable": True,
                        "blur_strangers": False, "show_hours": True, "show_activity": True, "show_call": True},
           "locked": [], "legacy": "",
           "profile": {"bio": "Dev e forrozeira nas horas vagas.", "banner": "orbit"}}
SUMMARY = {"sub": "sub-demo", "nome": "Luana Pereira", "idade": "adulto", "verificacao": "nao_pedida",
           "consentimento": "dado", "precisa_nascimento": False, "idioma": "pt"}


def community(n, spec):
    name, tagline, texts = spec
    cid = f"c-{n:010x}"
    channels, cats = [], [{"id": f"{cid}/cat-texto", "name": "Texto"}, {"id": f"{cid}/cat-voz", "name": "Voz"}]
    for t in texts:
        channels.append({"id": f"{cid}/{t}", "name": t, "kind": "text", "cat": f"{cid}/cat-texto",
                         "topic": f"Canal de {t}"})
    for v in ["Sala de estar", "Trabalho focado"]:
        slug = v.lower().replace(" ", "-")
        channels.append({"id": f"{cid}/{slug}", "name": v, "kind": "voice", "cat": f"{cid}/cat-voz", "limit": 12})
    members = [p["id"] for p in rng.sample(PEOPLE, 18)]
    owner = ME if n == 1 else members[0]
    roles = {members[0]: "owner", members[1]: "admin", members[2]: "mod"}
    if n in (2, 3):
        roles[ME] = "admin" if n == 2 else "mod"
    return {"id": cid, "name": name, "tagline": tagline, "owner": owner, "members": [ME] + members,
            "memberCount": 1 + len(members), "joined": True, "public": True, "channels": channels,
            "categories": cats, "accent": TONES[n % 5], "welcome": f"Bem-vindo ao {name}!",
            "roles": roles,
            "customRoles": [{"id": "veterano", "name": "Veterano", "color": "#fc4f48"},
                            {"id": "novato", "name": "Novato", "color": "#08ec63"}],
            "memberRoles": {members[3]: ["veterano"], members[4]: ["novato"]}}


def messages_for(channel, members, count):
    out, at = [], NOW - count * 420_000
    members = [m for m in members if m != ME]
    for k in range(count):
        author = rng.choice(members)
        p = PEOPLE[int(author[2:])]
        at += rng.randint(60_000, 600_000)
        out.append({"id": f"m-{next(IDS):06d}", "author": author, "text": rng.choice(LINES),
                    "at": at, "name": p["name"], "photo": p["photo"]})
    return out


def chat_showcase(communities, messages):
    """The first community's #geral as a busy channel: a long history, a join line, replies,
    reactions, an invite link, an assistant answer and groups on both sides of midnight."""
    r = random.Random(33)
    c = communities[0]
    channel = c["channels"][0]["id"]
    members = [m for m in c["members"] if m != ME]
    out, at = [], NOW - 300 * 600_000
    for k in range(300):
        author = r.choice(members[:8])
        p = PEOPLE[int(author[2:])]
        at += r.randint(30_000, 900_000) if k % 7 else 40_000
        out.append({"id": f"m-geral-{k:04d}", "author": author, "text": r.choice(LINES), "at": at,
                    "name": p["name"], "photo": p["photo"]})
    out[-40]["reactions"] = {"🔥": [members[0], members[1], ME], "👏": [members[2]]}
    out[-30]["reactions"] = {"😂": [members[3], members[4]]}
    newcomer = PEOPLE[int(members[9][2:])]
    tail = [
        {"id": "m-geral-join", "author": newcomer["id"], "text": "", "sys": "join", "name": newcomer["name"],
         "photo": newcomer["photo"], "at": NOW - 1_500_000},
        {"id": "m-geral-q", "author": members[0], "text": "Alguém já usou o novo painel de vagas?\nQueria saber se vale a pena.",
         "at": NOW - 1_400_000, "name": PEOPLE[int(members[0][2:])]["name"]},
        {"id": "m-geral-r", "author": members[1], "text": "Usei ontem, vale sim! @" + PEOPLE[int(members[0][2:])]["name"].split()[0],
         "replyTo": "m-geral-q", "at": NOW - 1_300_000, "name": PEOPLE[int(members[1][2:])]["name"],
         "reactions": {"👍": [members[0], ME], "🎉": [members[2]]}},
        {"id": "m-geral-inv", "author": members[2], "text": "Quem quiser entrar na comunidade de Rust: tavrozuna://c/RustNordeste",
         "at": NOW - 1_200_000, "name": PEOPLE[int(members[2][2:])]["name"]},
        {"id": "m-geral-ask", "author": ME, "text": "@tavro quais eventos tem essa semana?", "at": NOW - 1_100_000},
        {"id": "m-geral-bot", "author": "tavro", "text": "Essa semana tem o Meetup de Rust no Porto Digital e o Forró de sexta. 🎶",
         "bot": True, "via": ME, "at": NOW - 1_090_000},
        {"id": "m-geral-fire", "author": members[3], "text": "🔥", "at": NOW - 900_000,
         "name": PEOPLE[int(members[3][2:])]["name"]},
        {"id": "m-geral-link", "author": members[4], "text": "Slides aqui: https://exemplo.com.br/slides-rust.",
         "at": NOW - 600_000, "name": PEOPLE[int(members[4][2:])]["name"]},
    ]
    messages[channel] = out + tail
    # Older history, paged by "history" requests: 3,000 messages in all.
    o = random.Random(34)
    older, at = [], out[0]["at"]
    for k in range(3000 - len(out) - len(tail)):
        author = o.choice(members[:12])
        p = PEOPLE[int(author[2:])]
        at -= o.randint(60_000, 1_800_000)
        older.append({"id": f"m-geral-o-{k:04d}", "author": author, "text": o.choice(LINES), "at": at,
                      "name": p["name"], "photo": p["photo"]})
    older.reverse()
    return channel, older + out + tail


def overlay_demo(session, communities):
    """What floats over the pages: the chat's invite link names a community whose invite has
    expired (its preview, then a failure toast when joining), and a friend calls a few seconds
    after the welcome."""
    session["http"].append({"method": "GET", "path": "/c/RustNordeste", "status": 200, "content_type": "text/html",
                            "body": "<html><head><title>Convite</title></head><body><h1>Rust Nordeste</h1></body></html>"})
    session["on"].append({"on": "community:join", "send": {"t": "community:join-failed", "reason": "expired"}})
    caller = PEOPLE[3]
    ring = {"t": "call", "kind": "ring", "from": caller["id"], "room": "call:" + "|".join(sorted([ME, caller["id"]])),
            "user": {"id": caller["id"], "name": caller["name"], "photo": caller["photo"]}}
    session["gateway"]["steps"] += [{"wait_frame": "hello"}, {"sleep_ms": 8000}, {"send": ring}]


def live_and_wall_demo(session, communities, welcome):
    """The live room and the wall: the first community's living room holds six people; joining
    any room brings its open poll and two quick reactions from people there; every wall lists a
    pinned welcome and a few posts with an older page of three behind them, and every post's
    comments open on the newest three answers, with an older page of two behind them."""
    c = communities[0]
    room = c["channels"][-2]["id"]
    people = [m for m in c["members"] if m != ME][:6]
    welcome["voice"][room] = {pid: {"muted": j % 3 == 2, "at": NOW - j * 90_000} for j, pid in enumerate(people)}
    # One of them shares a screen: `make demo`'s scripted media plays its video, so the picture
    # in picture opens once the user watches it and leaves the room's page.
    welcome["voice"][room][people[1]]["screen"] = True
    welcome["voiceCounts"][room] = len(people)
    poll = {"id": "poll-1", "room": "{{channel}}", "by": people[0], "question": "Qual o próximo tema da roda?",
            "options": ["Rust no backend", "Design de APIs", "Carreira em tech"], "counts": [4, 2, 1], "total": 7,
            "open": True, "closedAt": None}
    session["on"].append({"on": "voice", "send": [
        {"t": "polls", "room": "{{channel}}", "host": False, "polls": [poll]},
        {"t": "vfx", "room": "{{channel}}", "by": people[1], "key": "amei"},
        {"t": "vfx", "room": "{{channel}}", "by": people[2], "key": "kkk"},
    ]})
    # The server tells the room (the user too) of the user's own voice state: joining puts the
    # user's tile in the room, leaving takes it out.
    for mute in (False, True):
        session["on"].append({"on": "voice", "when": {"mute": mute}, "send": {
            "t": "voice", "user": ME, "channel": "{{channel}}", "state": {"muted": mute, "at": NOW}}})
    session["on"].append({"on": "voice", "when": {"channel": None}, "send": {"t": "voice", "user": ME}})

    def author(i, at, **rest):
        p = PEOPLE[int(people[i % len(people)][2:])]
        return {"author": p["id"], "name": p["name"], "photo": p["photo"], "at": at, **rest}

    owner = PEOPLE[int(people[0][2:])]
    pinned = [{"id": "post-pin", "topic": "", "author": owner["id"], "name": owner["name"], "photo": owner["photo"],
               "at": NOW - 6 * 86_400_000, "title": "Boas-vindas ao mural",
               "text": "Aqui ficam avisos, materiais e conversas que não podem se perder no chat. Leia as regras "
                       "fixadas e se apresente!", "pinned": True, "comments": 3}]
    texts = ["Alguém tem material bom sobre async em Rust? Compartilhem aqui.",
             "Fotos do encontro de sábado! Obrigado a todo mundo que apareceu.",
             "Vaga aberta para pessoa dev júnior em Recife, remoto parcial.",
             "Resumo da roda de ontem: falamos de testes, deploy e café.",
             "Quem topa montar um grupo de estudos às quartas?"]
    posts = [dict(author(i + 1, NOW - (i + 1) * 5_400_000), id=f"post-{i}", topic="", text=t, comments=i % 3)
             for i, t in enumerate(texts)]
    older_texts = ["Alguém vai no meetup de sexta?", "Deixei os slides da palestra no drive da comunidade.",
                   "Bem-vindas, pessoas novas! Contem de onde vocês são."]
    older_at = NOW - (len(texts) + 1) * 5_400_000
    older_posts = [dict(author(i + 3, older_at - i * 5_400_000), id=f"post-old-{i}", topic="", text=t, comments=0)
                   for i, t in enumerate(older_texts)]
    session["on"].append({"on": "posts:list", "when": {"before": None}, "send": {
        "t": "posts", "id": "{{id}}", "topic": "{{topic}}", "kind": "{{kind}}", "first": True, "canPost": True,
        "pinned": pinned, "list": posts, "next": {"before": older_at, "beforeId": posts[-1]["id"]}}})
    session["on"].append({"on": "posts:list", "when": {"before": older_at}, "send": {
        "t": "posts", "id": "{{id}}", "topic": "{{topic}}", "kind": "{{kind}}", "first": False, "canPost": True,
        "list": older_posts}})
    answers = ["Que bom ter esse espaço!", "Me chama que eu ajudo.", "Anotado, valeu!"]
    older = ["Cheguei agora, o que perdi?", "Primeira vez por aqui!"]
    cursor = NOW - 4 * 1_800_000
    session["on"].append({"on": "comments:list", "when": {"before": None}, "send": {
        "t": "comments", "id": "{{id}}", "post": "{{post}}", "first": True, "next": cursor,
        "list": [dict(author(k + 2, NOW - (3 - k) * 1_800_000), id=f"cm-{k}", text=a) for k, a in enumerate(answers)]}})
    session["on"].append({"on": "comments:list", "when": {"before": cursor}, "send": {
        "t": "comments", "id": "{{id}}", "post": "{{post}}", "first": False,
        "list": [dict(author(k + 4, cursor - (2 - k) * 3_600_000), id=f"cm-old-{k}", text=a)
                 for k, a in enumerate(older)]}})


def account_pages_demo(session):
    """The settings Account page's details and the profile-settings and device sign-out answers."""
    session["http"] += [
        {"method": "GET", "path": "/api/zuna/conta", "status": 200,
         "body": {"nome": "Luana", "email_mascarado": "l***a@exemplo.com",
                  "aparelhos": [{"id": "dev-1", "nome": "Notebook da Luana", "atual": True},
                                {"id": "dev-2", "nome": "Celular", "visto_em": "{{@date-8}}"}]}},
        {"method": "PUT", "path": "/api/zuna/perfil/ajustes", "status": 200, "body": {"ok": True}},
        {"method": "POST", "path": "/api/zuna/sair", "status": 200, "body": {"ok": True}},
    ]


def profile_demo(session):
    """The ranking profiles (mine with twelve sites and GitHub, a friend's, a private one), the
    GitHub card's state and its save, and the birth date the set-up form sends."""
    repos = [{"nome": n, "url": f"https://github.com/luana-demo/{n}", "descricao": d, "estrelas": s,
              "linguagem": lang} for n, d, s, lang in [
                 ("feiras", "Mapa das feiras livres do Recife.", 42, "TypeScript"),
                 ("sementes", "Catálogo de trocas de sementes crioulas.", 17, "Python"),
                 ("ondas", "Aviso de ondas boas no Telegram.", 9, "Rust"),
                 ("forro-bot", "Playlists de forró por humor.", 5, "Go"),
                 ("dotfiles", "", 2, None), ("receitas", "Receitas mineiras em Markdown.", 1, None),
                 ("tapioca", "Um servidor HTTP de brinquedo.", 0, "C")]]
    sites = [{"tipo": "site" if i % 3 else "app", "id": f"site-{i:02d}", "titulo": t,
              "url": f"https://{slug}.p.tavrofanu.com.br/"}
             for i, (t, slug) in enumerate([
                 ("Mapa das feiras", "feiras"), ("Jogo da memória", "memoria"), ("Portfólio", "luana"),
                 ("Quiz de forró", "quiz"), ("Horta na varanda", "horta"), ("Receitas", "receitas"),
                 ("Ondas de hoje", "ondas"), ("Sementes", "sementes"), ("Bingo da vila", "bingo"),
                 ("Cartões de visita", "cartoes"), ("Agenda do bairro", "agenda"), ("Contador de pães", "paes")])]
    github = {"login": "luana-demo", "url": "https://github.com/luana-demo", "repos": repos[:3]}
    friend, stranger = PEOPLE[1], PEOPLE[5]
    session["http"] += [
        {"method": "GET", "path": "/api/zuna/perfil/eu", "status": 200,
         "body": {"sub": "sub-demo", "propria": True, "privado": False, "github": github, "criacoes": sites}},
        {"method": "GET", "path": f"/api/zuna/perfil/sub-{friend['id']}", "status": 200,
         "body": {"sub": f"sub-{friend['id']}", "propria": False, "privado": False,
                  "github": {"login": friend["username"], "url": f"https://github.com/{friend['username']}",
                             "repos": repos[4:6]},
                  "criacoes": sites[:2]}},
        {"method": "GET", "path": f"/api/zuna/perfil/sub-{stranger['id']}", "status": 200,
         "body": {"sub": f"sub-{stranger['id']}", "propria": False, "privado": True}},
        {"method": "GET", "path": "/api/zuna/github", "status": 200,
         "body": {"oauth": True, "conectar_url": "{{@base}}/zuna/github?lang=pt",
                  "ligado": {"login": "luana-demo"}, "repos": repos, "destaques": repos[:3], "limite": 6}},
        {"method": "PUT", "path": "/api/zuna/github", "status": 200, "body": {"destaques": repos[:3]}},
        {"method": "POST", "path": "/api/zuna/idade", "status": 200, "body": {"ok": True}},
    ]


def community_settings_demo(session):
    """The owned community's settings lists: bans (one without a date) and twelve requests to
    join (one without a username or a time)."""
    bans = [{"id": PEOPLE[44]["id"], "name": PEOPLE[44]["name"], "photo": PEOPLE[44]["photo"], "byName": "Luana Pereira",
             "at": NOW - 3 * 86_400_000, "reason": "spam"},
            {"id": PEOPLE[45]["id"], "name": PEOPLE[45]["name"], "photo": PEOPLE[45]["photo"], "byName": ""}]
    requests = []
    for i, p in enumerate(PEOPLE[46:58]):
        r = {"id": p["id"], "name": p["name"], "photo": p["photo"]}
        if i != 11:
            r.update({"username": p["username"], "at": NOW - (i + 1) * 2_700_000})
        requests.append(r)
    session["on"].append({"on": "bans:list", "send": {"t": "community:bans", "id": "{{id}}", "list": bans}})
    session["on"].append({"on": "community:requests",
                          "send": {"t": "community:requests", "id": "{{id}}", "total": 12, "list": requests}})


def projects_demo(session, communities):
    """Projects in every role and visibility: the owner's public map with 8 images, links, tools,
    a video, the made-with marker, a community with a room, notes and files; a private one; one
    the user edits, one the user views, and a visitor's. Their records come with the hello (before
    any list, so they stay out of "mine"); a project page asks and the missing one is answered
    gone. Community lists, an owner's list and a trending list of 8 answer the list requests."""
    def ref(p):
        return {"id": p["id"], "name": p["name"], "photo": p["photo"]}
    me = {"id": ME, "name": "Luana Pereira", "photo": "avatar:7"}
    c1, c10 = communities[0], communities[9]
    room = c1["channels"][-2]
    hexid = lambda n: f"{n:032x}"
    image = lambda n: {"key": "file:" + hexid(0xA000 + n), "url": f"http://127.0.0.1:9/f/{hexid(0xA000 + n)}/image.jpg"}
    files = [{"id": "f-1", "name": "mapa-feiras.pdf", "size": 2_621_440, "type": "application/pdf", "at": NOW - 86_400_000,
              "by": me},
             {"id": "f-2", "name": "horarios.csv", "size": 300, "type": "text/csv", "at": NOW - 7_200_000,
              "by": ref(PEOPLE[1])},
             {"id": "f-3", "name": "logo.png", "size": 1_048_575, "type": "image/png", "at": NOW - 3_600_000,
              "by": ref(PEOPLE[2])}]
    base = {"images": [], "video": "", "how": "", "tools": [], "links": [], "reactions": 0, "mine": False,
            "createdAt": NOW - 20 * 86_400_000, "updatedAt": NOW - 3_600_000}
    projects = [
        dict(base, id="0000000000000000", name="Mapa das feiras livres", description="Onde e quando tem feira no Recife.",
             cover={"key": "cover-04"}, images=[image(i) for i in range(8)], video="https://video.example/feiras",
             how="Juntamos os horários das feiras com a ajuda de quem vende e compra. O mapa mostra a feira mais perto "
                 "e avisa quando ela muda de dia.",
             tools=["Rust", "MapLibre", "SQLite", "Figma"],
             links=[{"label": "Site", "url": "https://feiras.example"},
                    {"label": "Código", "url": "https://github.com/luana/feiras"},
                    {"label": "", "url": "https://www.docs.example/feiras/guia?v=2#inicio"}],
             tavro={"title": "Feiras ao vivo", "url": "https://feiras.tavro.site"},
             community={"id": c1["id"], "name": c1["name"], "photo": "", "members": c1["memberCount"], "joined": True,
                        "joinable": True},
             cta=True, visibility="public", wanted="public", publicOk=True, google=True, role="owner", owner=me,
             members=[{"user": me, "role": "owner"}] + [{"user": ref(PEOPLE[i]), "role": "editor" if i < 3 else "viewer"}
                                                         for i in range(1, 6)],
             reactions=12,
             space={"notes": "Falta revisar as feiras de Olinda.\nConferir horários de domingo.", "notesAt": NOW - 3_600_000,
                    "notesBy": ref(PEOPLE[1]), "files": files,
                    "call": {"channel": room["id"], "name": room["name"], "community": c1["id"], "inside": True}}),
        dict(base, id="0000000000000001", name="Catálogo de sementes", description="Trocas de sementes crioulas.",
             cover={"key": "cover-09"}, visibility="private", wanted="public", publicOk=False, role="owner", owner=me,
             members=[{"user": me, "role": "owner"}], space={"notes": "", "notesAt": 0, "files": []}),
        dict(base, id="0000000000000002", name="Bot de previsão de ondas", description="Aviso de ondas boas no Telegram.",
             cover={"key": "cover-10"}, tools=["Python"], visibility="public", role="editor", owner=ref(PEOPLE[2]),
             community={"id": c10["id"], "name": c10["name"], "photo": "", "members": c10["memberCount"], "joined": True,
                        "joinable": True},
             members=[{"user": ref(PEOPLE[2]), "role": "owner"}, {"user": me, "role": "editor"}], reactions=7,
             space={"notes": "Testar com a previsão de sábado.", "notesAt": NOW - 86_400_000, "notesBy": me, "files": []}),
        dict(base, id="0000000000000003", name="Zine de fotografia", description="Uma zine por estação, feita a várias mãos.",
             cover={"key": "cover-06"}, visibility="unlisted", role="viewer", owner=ref(PEOPLE[4]),
             members=[{"user": ref(PEOPLE[4]), "role": "owner"}, {"user": me, "role": "viewer"}],
             space={"notes": "Tema do próximo número: chuva.", "notesAt": NOW - 2 * 86_400_000, "notesBy": ref(PEOPLE[4]),
                    "files": files[:1]}),
        dict(base, id="0000000000000004", name="Horta comunitária na laje", description="Uma horta no terraço do prédio, "
             "com rega automática e mutirão aos sábados.", cover={"key": "cover-02"}, images=[image(20), image(21)],
             video="https://video.example/horta", how="Sensores de umidade ligam a rega; a escala do mutirão fica aqui.",
             tools=["Arduino", "ESP32", "Mutirão"],
             links=[{"label": "Planta da horta", "url": "https://horta.example/planta"}],
             community={"id": "c-00000000ff", "name": "Hortas do Recife", "photo": "", "members": 212, "joined": False,
                        "joinable": True},
             cta=True, visibility="public", role="none", owner=ref(PEOPLE[5]),
             members=[{"user": ref(PEOPLE[5 + i]), "role": "owner" if i == 0 else "editor"} for i in range(11)],
             reactions=31),
    ]
    summary = lambda p, **extra: dict({k: p[k] for k in ("id", "name", "description", "cover", "visibility", "owner",
                                                          "reactions")}, **extra)
    hello = next(r for r in session["on"] if r["on"] == "hello")
    hello["send"] += [{"t": "project", "project": p} for p in projects]
    public = [summary(projects[0], community={"id": c1["id"], "name": c1["name"]}), summary(projects[4])]
    owned = [summary(dict(projects[4], id=f"00000000000001{i:02d}", name=n, cover={"key": f"cover-{i + 1:02d}"}))
             for i, n in enumerate(["Rádio do bairro", "Mapa de bicicletários", "Receitas da vó"])]
    trending = [dict(summary(dict(projects[4], id=f"00000000000002{i:02d}", name=n, cover={"key": f"cover-{i + 3:02d}"},
                                  owner=ref(PEOPLE[10 + i]))), pos=i + 1, score=40 - i * 5)
                for i, n in enumerate(["Feira digital", "Coleta seletiva", "Biblioteca da praça", "Cinema na rua",
                                       "Oficina de bikes", "Horta da escola", "Cozinha solidária", "Mapa do forró"])]
    trending[0]["score"] = 1
    for rule in session["on"]:
        if rule["on"] == "project:list":
            rule["send"]["items"][0]["community"] = {"id": c1["id"], "name": c1["name"]}
            rule["send"] = [rule["send"], {"t": "project:list", "key": "community:{{community}}", "items": public},
                            {"t": "project:list", "key": "owner:{{owner}}", "items": owned}]
    session["on"] += [
        {"on": "rank:projects", "send": {"t": "rank:projects", "community": "{{community}}", "items": trending}},
        {"on": "project:get", "send": {"t": "project:missing", "id": "pj-gone"}},
    ]

# ---- Chat media and composer faces (the chat UI's demo data) ----

def png(w, h, pixel, alpha=False):
    """A deterministic PNG drawn by `pixel(x, y) -> (r, g, b)`, or (r, g, b, a) with `alpha`."""
    import struct
    import zlib
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def market_picture(x, y):
    """A street market at dusk: sky, awnings in stripes, the street."""
    w, h = 480, 320
    if y < 150:
        return mix((255, 170, 90), (120, 60, 140), y / 150)
    if y < 230:
        stall = (x // 80) % 3
        colours = [(219, 255, 90), (252, 79, 72), (8, 236, 99)]
        return colours[stall] if (x // 10) % 2 == 0 else (245, 240, 230)
    return mix((70, 70, 80), (40, 40, 48), (y - 230) / 90)


def beach_picture(x, y):
    """A beach: sky, the sun, the sea and the sand."""
    if (x - 360) ** 2 + (y - 70) ** 2 < 900:
        return (255, 220, 120)
    if y < 170:
        return mix((150, 210, 255), (230, 245, 255), y / 170)
    if y < 240:
        return mix((20, 120, 190), (60, 170, 210), (y - 170) / 70)
    return mix((240, 220, 170), (220, 195, 140), (y - 240) / 80)


def map_picture(x, y):
    """The assistant's map: blocks, two streets and a pin."""
    if (x - 200) ** 2 + (y - 90) ** 2 < 120:
        return (252, 79, 72)
    if 95 <= y < 105 or 150 <= x < 160:
        return (245, 240, 230)
    return (208, 244, 236) if (x // 40 + y // 40) % 2 else (180, 220, 210)


def emoji_picture(kind):
    def draw(x, y):
        d = (x - 32) ** 2 + (y - 32) ** 2
        if kind == "festa":
            if d > 900:
                return (22, 22, 24)
            if (y > 38 and d < 400 and d > 200) or ((x - 22) ** 2 + (y - 24) ** 2 < 16) or ((x - 42) ** 2 + (y - 24) ** 2 < 16):
                return (22, 22, 24)
            return (219, 255, 90)
        # "cafe": a cup with its handle
        if 14 <= x < 42 and 22 <= y < 50:
            return (120, 72, 40) if y > 26 else (200, 160, 120)
        if 42 <= x < 52 and 28 <= y < 42 and not (45 <= x < 49 and 32 <= y < 38):
            return (120, 72, 40)
        return (22, 22, 24)
    return draw


def pdf(title, lines):
    """A one-page PDF with a title and a few lines of text."""
    text = "BT /F1 20 Tf 60 760 Td (" + title + ") Tj /F1 12 Tf"
    for line in lines:
        text += " 0 -24 Td (" + line + ") Tj"
    text += " ET"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + str(len(text)) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out, offsets = "%PDF-1.4\n", []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n{body}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n"
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    return out.encode("latin-1")


SPRITE_FRAMES = ["idle", "happy", "sad", "sick", "sleeping", "blink"]


def sprite_path(frame):
    return f"/pets/sprite/{frame}.png"


def sprite_picture(frame):
    """The demo pet on a clear ground: a round body with ears and a belly, the face by frame."""
    def inside_triangle(x, y, a, b, c):
        def side(p, q):
            return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
        d1, d2, d3 = side(a, b), side(b, c), side(c, a)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    closed = frame in ("blink", "sleeping")
    smile = {"happy": 6, "sad": -3, "sick": -3}.get(frame, 2)
    eye_h = 4 if frame == "sad" else 7
    fur, belly, ink = (217, 154, 78, 255), (243, 215, 166, 255), (42, 26, 16, 255)

    def draw(x, y):
        for cx in (63, 97):  # eyes
            if closed and abs(y - 82) <= 2 and abs(x - cx) <= 7:
                return ink
            if not closed and ((x - cx) / 6) ** 2 + ((y - 80) / eye_h) ** 2 <= 1:
                return ink
        if 72 <= x <= 88:  # mouth
            curve = 100 + smile * (1 - ((x - 80) / 8) ** 2)
            if abs(y - curve) <= 1.5:
                return ink
        if ((x - 80) / 28) ** 2 + ((y - 117) / 25) ** 2 <= 1:
            return belly
        body = ((x - 80) / 54) ** 2 + ((y - 94) / 56) ** 2
        if body <= 1:
            return fur if body <= 0.9 else ink
        if inside_triangle(x, y, (40, 62), (48, 20), (72, 50)) or inside_triangle(x, y, (120, 62), (112, 20), (88, 50)):
            return fur
        return (0, 0, 0, 0)
    return draw


def pets_demo(session):
    """The pet sprite frames, served by the backend under its own root (the pet picture rule
    lets the client fetch from there)."""
    import base64
    for frame in SPRITE_FRAMES:
        session["http"].append({"method": "GET", "path": sprite_path(frame), "status": 200,
                                "content_type": "image/png",
                                "body_base64": base64.b64encode(png(160, 160, sprite_picture(frame), alpha=True)).decode("ascii")})


def chat_media_demo(session, communities, messages):
    """The first community's #rust: pictures and a PDF served by the backend, custom emojis in
    text and the emoji pop, and an assistant answer with a picture. The assistant route answers
    a question with a picture, then fails on the daily limit, then gives a post token."""
    import base64
    b64 = lambda data: base64.b64encode(data).decode("ascii")
    base = "{{@base}}"
    files = {
        "/demo/feira-livre.png": ("image/png", png(480, 320, market_picture)),
        "/demo/praia.png": ("image/png", png(480, 320, beach_picture)),
        "/demo/pauta-do-encontro.pdf": ("application/pdf",
                                        pdf("Pauta do encontro", ["1. Boas-vindas", "2. Rust no backend",
                                                                  "3. Vagas e avisos"])),
        "/api/zuna/ia/imagens/mapa-feiras.png": ("image/png", png(320, 200, map_picture)),
    }
    c = communities[0]
    emojis = []
    for k, kind in enumerate(["festa", "cafe"]):
        key = f"{k + 1:02x}" * 16
        emojis.append({"id": f"ce-{kind}", "name": kind, "file": key})
        files[f"/f/{key}/avatar.jpg"] = ("image/png", png(64, 64, emoji_picture(kind)))
    c["emojis"] = emojis
    for path, (kind, data) in files.items():
        session["http"].append({"method": "GET", "path": path, "status": 200, "content_type": kind,
                                "body_base64": b64(data)})
    channel = c["id"] + "/rust"
    members = [m for m in c["members"] if m != ME]
    who = lambda i: PEOPLE[int(members[i][2:])]

    def msg(i, k, at, text="", **rest):
        p = who(i)
        return {"id": f"m-rust-{k}", "author": p["id"], "name": p["name"], "photo": p["photo"], "text": text,
                "at": NOW - at, **rest}

    def file_of(path, name):
        kind, data = files[path]
        return {"id": "f-" + name, "name": name, "size": len(data), "type": kind, "url": base + path}
    messages[channel] = messages.get(channel, []) + [
        msg(0, "feira", 5_400_000, "Fotos da feira de ontem :festa:",
            file=file_of("/demo/feira-livre.png", "feira-livre.png")),
        msg(1, "praia", 5_300_000, "", file=file_of("/demo/praia.png", "praia.png")),
        msg(2, "pauta", 4_800_000, "Pauta do próximo encontro, comentem aí",
            file=file_of("/demo/pauta-do-encontro.pdf", "pauta-do-encontro.pdf")),
        msg(3, "cafe", 4_200_000, "Bora de café antes? :cafe: :cafe:"),
        {"id": "m-rust-ask", "author": ME, "text": "@tavro onde tem feira no sábado?", "at": NOW - 3_700_000},
        {"id": "m-rust-bot", "author": "tavro", "bot": True, "via": ME, "at": NOW - 3_690_000,
         "text": "No sábado tem feira na Boa Vista e em Casa Forte. Marquei no mapa:",
         "images": [{"url": base + "/api/zuna/ia/imagens/mapa-feiras.png", "alt": "Mapa das feiras"}]},
    ]
    answer = {"texto": "Tem o Meetup de Rust no Porto Digital na quinta e o Forró de sexta. Veja o mapa:",
              "imagens": [{"url": base + "/api/zuna/ia/imagens/mapa-feiras.png", "alt": "Mapa"}],
              "uso": {"mensagens_hoje": 4, "limite_dia": 20}}
    session["http"].append({"method": "POST", "path": "/api/zuna/ia/responder", "replies": [
        {"status": 200, "body": answer},
        {"status": 429, "body": {"error": "limite_do_dia", "mensagem": "Você já fez 20 perguntas hoje."}},
        {"status": 200, "body": {"texto": "Postado no canal.", "post": "demo-post-token"}},
    ]})


def composer_faces_demo(session, communities, welcome):
    """The composer's faces: community 6 asks its new rules to be accepted, community 7 has me
    timed out for three hours, and four direct conversations are closed: a request I sent, one I
    received, a stranger who needs friendship first and one who takes no messages."""
    rules = communities[5]
    rules.update({"rules": "1. Respeito com as plantas e com as pessoas.\n2. Nada de spam.\n3. Trocas de mudas no #mudas.",
                  "rulesAccept": True, "rulesAt": NOW - 3_600_000, "rulesAccepted": 0})
    communities[6]["timeouts"] = {ME: NOW + 3 * 3_600_000}
    outgoing, incoming, stranger, silent = PEOPLE[40], PEOPLE[41], PEOPLE[42], PEOPLE[43]
    # The request I received comes as a "friend" frame (which pops a notice) a few seconds after
    # the ringing call.
    friend = lambda p, state: {"t": "friend", "id": p["id"], "state": state,
                               "user": {"id": p["id"], "name": p["name"], "photo": p["photo"]}}
    # The request I sent is part of the welcome's friends list (it carries an account).
    welcome["friends"].append({k: v for k, v in friend(outgoing, "outgoing").items() if k != "t"})
    closed = []
    session["gateway"]["steps"] += [{"sleep_ms": 4000}, {"send": friend(incoming, "incoming")}]
    closed += [{"t": "dm.state", "id": p["id"], "open": False, "friend": friendly}
               for p, friendly in ((outgoing, True), (incoming, True), (stranger, True), (silent, False))]
    for rule in session["on"]:
        if rule["on"] == "hello":
            rule["send"] += closed


def wall_ui_demo(session):
    """The wall's own data, on top of the posts every wall lists: a material post in a topic with a
    picture and a file, a post with two pictures, the wall settings (a live highlight on the
    living room, which is also the main room) and a sponsored item before the third post."""
    rule = next(r for r in session["on"] if r["on"] == "posts:list")
    page = rule["send"]
    people = [p for p in PEOPLE[1:4]]
    extra = [
        {"id": "post-mat", "topic": "{{id}}/geral", "author": people[0]["id"], "name": people[0]["name"],
         "photo": people[0]["photo"], "at": NOW - 2_700_000, "kind": "material", "title": "Guia de boas-vindas",
         "text": "O guia com as regras, os canais e como participar das rodas. Baixe o PDF e veja o mapa.",
         "comments": 4, "files": [
             {"id": "f-map", "name": "mapa.jpg", "type": "image/jpeg", "size": 482_113,
              "url": "https://media.tavro.example/demo/mapa.jpg"},
             {"id": "f-guide", "name": "guia-da-comunidade.pdf", "type": "application/pdf", "size": 1_260_000,
              "url": "https://media.tavro.example/demo/guia.pdf"}]},
        {"id": "post-fotos", "topic": "", "author": people[1]["id"], "name": people[1]["name"],
         "photo": people[1]["photo"], "at": NOW - 4_000_000, "text": "Duas fotos do último encontro 📸",
         "comments": 0, "files": [
             {"id": "f-1", "name": "encontro-1.jpg", "type": "image/jpeg", "size": 912_000,
              "url": "https://media.tavro.example/demo/encontro-1.jpg"},
             {"id": "f-2", "name": "encontro-2.jpg", "type": "image/jpeg", "size": 844_000,
              "url": "https://media.tavro.example/demo/encontro-2.jpg"}]},
    ]
    page["list"] = extra + page["list"]
    page["settings"] = {"postPolicy": "all", "mainCall": "{{id}}/sala-de-estar",
                        "highlight": {"kind": "live", "cover": "cover-05", "title": "Roda de conversa ao vivo",
                                      "text": "Toda quinta às 20h, na Sala de estar. Chegue quando quiser.",
                                      "cta": "join", "target": "{{id}}/sala-de-estar"}}
    # Every page carries the wall's settings; the older page too, or it would reset them.
    older = next(r for r in session["on"] if r["on"] == "posts:list" and r.get("when", {}).get("before"))
    older["send"]["settings"] = page["settings"]
    page["sponsored"] = {"token": "sp-wall-1", "label": "sponsored", "campaign": "cp-1",
                         "title": "Curso de fotografia", "text": "Aprenda a revelar seus filmes em casa.",
                         "cta": "learn", "image": "cover-08", "destKind": "community",
                         "destName": "Fotografia Analógica", "slot": 2}


# --- Mini-apps: the directory, my apps in every version state, my sites, and a small demo
# mini-app page served at the apps origin (scripts/demo points ZUNA_APPS_ORIGIN at the backend).
DEMO_APP_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Contador da sala</title>
<style>body{font:16px sans-serif;background:#141413;color:#f3f2ef;display:flex;flex-direction:column;
align-items:center;justify-content:center;height:100vh;margin:0}button{font:inherit;padding:8px 18px;
border-radius:10px;border:0;background:#dbff5a;margin:6px}#n{font-size:56px;font-weight:700}</style></head>
<body><div id="who">…</div><div id="n">0</div><div><button id="plus">+1</button><button id="wave">Acenar</button></div>
<div id="log"></div><script>
const send = (type, data, id) => parent.postMessage({zuna: 1, type, data, id}, "*");
let count = 0;
addEventListener("message", (e) => {
  const m = e.data || {};
  if (m.type === "init") { document.getElementById("who").textContent = m.data.me.name;
    count = (m.data.state || {}).count || 0; send("storage.get", {key: "best"}, "best"); }
  if (m.type === "state") { if (m.data.key === "count") count = m.data.value || 0; }
  if (m.type === "event") document.getElementById("log").textContent = "👋 " + (m.data.name || "");
  document.getElementById("n").textContent = count;
});
document.getElementById("plus").onclick = () => { count += 1; document.getElementById("n").textContent = count;
  send("state.set", {key: "count", value: count}); send("storage.set", {key: "best", value: count}); };
document.getElementById("wave").onclick = () => send("event.send", {name: "wave", data: {}});
send("ready");
</script></body></html>"""


def apps_demo(session, communities):
    def dir_app(i, name, about, author, age, people):
        return {"id": f"app-{i}", "nome": name, "descricao": about, "autor_nome": author, "idade_minima": age,
                "max_participantes": people, "versao": {"id": f"v-{i}"}}
    directory = [dir_app(1, "Contador da sala", "Um contador que a sala inteira vê ao mesmo tempo.", "Luana Pereira", 0, 20),
                 dir_app(2, "Quiz do Forró", "Perguntas sobre os clássicos do forró pé de serra.", "Bia Santos", 0, 12),
                 dir_app(3, "Truco Paulista", "Mesa de truco para quatro, com placar da sala.", "Duda Rocha", 16, 4),
                 dir_app(4, "Sessão de Cinema", "Assistam juntos ao mesmo trailer, no mesmo segundo.", "Enzo Prado", 18, 20)]
    version = lambda vid, state, **rest: dict({"id": vid, "estado": state}, **rest)
    mine = [{"id": "app-1", "nome": "Contador da sala", "descricao": "Um contador que a sala inteira vê.",
             "versao_publicada_id": "v-1", "versoes": [version("v-1", "publicada")]},
            {"id": "app-m2", "nome": "Previsão de Ondas", "descricao": "Ondas boas no litoral.",
             "versoes": [version("v-m2", "rascunho")]},
            {"id": "app-m3", "nome": "Mapa das Feiras", "descricao": "Onde tem feira hoje.",
             "versoes": [version("v-m3", "rejeitada", motivo_codigo="marca",
                                 motivo="O logo da prefeitura aparece na tela inicial.")]},
            {"id": "app-m4", "nome": "Troca de Sementes", "descricao": "Sementes crioulas.", "versao_publicada_id": "v-m4a",
             "versoes": [version("v-m4", "revisao_ia", revisao={"flags": [
                 {"codigo": "dados", "trecho": "Qual o seu CPF?", "nota": "Pede um documento."},
                 {"codigo": "links", "trecho": "wa.me/5581"}]})]},
            {"id": "app-m5", "nome": "Sorteio", "descricao": "", "versoes": [version("v-m5", "aguardando_equipe")]}]
    sites = [{"build_id": "b-1", "titulo": "Mapa das feiras livres", "url": "https://feiras.p.tavrofanu.com.br/",
              "rodavel": True},
             {"build_id": "b-2", "titulo": "Portfólio da Luana", "url": "https://luana.p.tavrofanu.com.br/",
              "rodavel": False}]
    session["http"] += [
        {"method": "GET", "path": "/api/zuna/apps", "status": 200, "body": {"apps": directory}},
        {"method": "GET", "path": "/api/zuna/apps/minhas", "status": 200, "body": {"apps": mine}},
        {"method": "GET", "path": "/api/zuna/meus-sites", "status": 200, "body": {"sites": sites}},
        {"method": "GET", "path": "/a/app-1/v-1/index.html", "status": 200, "content_type": "text/html; charset=utf-8",
         "body": DEMO_APP_PAGE},
    ]
    # Opening the counter in a voice room: the launch token, then the room's session at the apps
    # origin (the backend's own root, as scripts/demo sets it), its participants, a snapshot of the
    # shared count, and each event echoed back to the room as the server would.
    claims = base64.urlsafe_b64encode(json.dumps({"estado": "publicada", "app": "app-1"}).encode()).decode().rstrip("=")
    session["http"].append({"method": "POST", "path": "/api/zuna/apps/app-1/abrir", "status": 200,
                            "body": {"token": f"demo.{claims}.assinatura"}})
    counter = {"id": "sess-demo", "app": "app-1", "ver": "v-1", "url": "{{@base}}/a/app-1/v-1/index.html",
               "name": "Contador da sala", "by": ME, "max": 20, "draft": False, "min_age": 0}
    session["on"] += [
        {"on": "app.start", "send": [{"t": "app.started", "channel": "{{channel}}", "session": counter},
                                     {"t": "app.participants", "channel": "{{channel}}", "list": [ME]},
                                     {"t": "app.snapshot", "channel": "{{channel}}", "state": {"count": 3}, "rev": 1}]},
        {"on": "app.event", "send": {"t": "app.event", "channel": "{{channel}}", "name": "{{name}}", "data": {},
                                     "from": ME}},
        {"on": "app.stop", "send": {"t": "app.stopped", "channel": "{{channel}}", "reason": "stopped"}},
    ]


# --- Community look and joining (the settings' General, Privacy and Welcome tabs) ---
def community_look_demo(communities):
    """The owned community asks to join, has a topic and a public page, greets arrivals with its
    own sentence and wears a character as its icon."""
    communities[0].update({"access": "request", "topic": "tech", "country": "BR", "google": True,
                           "joinMsg": True, "joinText": "{nome} chegou no pedaço! Puxa uma cadeira.",
                           "icon": "char:05"})
# --- end community look ---


def explore_demo(session, communities, rank):
    """Explore and the communities board: a directory reply of communities I am not in (every
    access mode, topics, countries, counts, two next events, channels and a welcome), and top
    projects on the ranked communities. The reply is kept under "explore" for the page shots and
    view tests to apply: a fixed reply to every "directory" request would answer any filter, and
    lookups by id, with the same list."""
    specs = [("roda-de-choro", "Roda de Choro", "Chorinho toda quinta, do cavaquinho ao bandolim.", "music", "BR", "open", "lencois"),
             ("pixel-arte", "Pixel Arte", "Sprites, paletas e desafios semanais.", "art", "PT", "request", "arara"),
             ("trilhas-sp", "Trilhas SP", "Trilhas de fim de semana perto de São Paulo.", "sports", "BR", "invite", "chapada"),
             ("rust-br", "Rust Brasil", "Dúvidas, revisões de código e meetups.", "tech", "BR", "paid", "harpia"),
             ("cozinha-de-vo", "Cozinha de Vó", "Receitas de família e almoços de domingo.", "food", "", "open", "onca"),
             ("ingles-na-pratica", "Inglês na Prática", "Conversa em inglês, todo nível é bem-vindo.", "languages", "US", "request", "cristo")]
    # Each community's cover (its `photo`), a picture other than its icon, as a real one would be.
    photos = {"roda-de-choro": "copacabana", "pixel-arte": "amazonia", "trilhas-sp": "paodeacucar",
              "rust-br": "cristo", "cozinha-de-vo": "lencois", "ingles-na-pratica": "chapada"}
    found = []
    for i, (cid, name, tagline, topic, country, access, art) in enumerate(specs):
        entry = {"id": cid, "name": name, "tagline": tagline, "topic": topic, "country": country, "access": access,
                 "icon": art, "photo": photos[cid], "memberCount": 120 + 37 * i, "online": 4 + i, "calls": i % 3,
                 "welcome": f"Chega mais! {tagline}" if i % 2 == 0 else "   ",
                 "channels": [{"id": f"{cid}/geral", "name": "geral", "kind": "text"},
                              {"id": f"{cid}/roda", "name": "roda", "kind": "voice"}]}
        if i == 0:
            entry["nextEvent"] = {"id": "xev-0", "title": "Roda aberta de quinta", "startAt": NOW + 65 * 60_000,
                                  "endsAt": NOW + 3 * 3_600_000, "going": 12}
        if i == 4:
            entry["nextEvent"] = {"id": "xev-1", "title": "Almoço de domingo", "startAt": NOW - 600_000,
                                  "endsAt": NOW + 3_600_000, "going": 30,
                                  "link": {"kind": "voice", "channel": f"{cid}/roda"}}
        found.append(entry)
    session["explore"] = {"t": "directory", "communities": found}
    projects = ["Bot da roda", "Mapa das feiras", "Placar ao vivo", "Caderno de receitas", "Tradutor de gírias",
                "Agenda coletiva", "Quiz de choro"]
    for i, item in enumerate(rank["items"]):
        if i != 2:
            item["topProject"] = {"id": f"{i + 1:016x}", "name": projects[i % len(projects)], "score": 40 - 5 * i}


def ads_editor_demo(session, communities):
    """The ads editor: boost prices by region, a campaign with two pictured creatives, the
    destinations a search finds and the save's answer."""
    for rule in session["on"]:
        if rule["on"] == "ad:list":
            frame = rule["send"]
            frame["prices"]["pt"] = {"cents_per_day": 1200, "min_days": 3, "max_days": 30}
            frame["prices"]["en"] = {"cents_per_day": 1200, "min_days": 3, "max_days": 30}
            c = communities[3]
            frame["list"].append({
                "id": "cmp-3", "name": "Sarau de poesia", "objective": "visits", "destKind": "community",
                "dest": c["id"], "destName": c["name"], "destOk": True, "placements": ["explore"],
                "topics": ["art", "music"], "countries": ["BR", "PT"], "startAt": NOW + 86_400_000,
                "endAt": NOW + 86_400_000 * 6, "state": "draft", "budgetDaily": 0, "freqCap": 2, "min": 50,
                "paid": True, "days": 5, "region": "pt",
                "creatives": [{"id": "cr-30", "image": "cover-05", "w": 1600, "h": 900, "title": "Sarau na quinta",
                               "text": "Traga um poema, a roda é aberta.", "cta": "join"},
                              {"id": "cr-31", "image": "cover-08", "w": 1600, "h": 900, "title": "Microfone aberto",
                               "text": "", "cta": "watch"}],
                "updatedAt": NOW - 600_000})
    targets = [{"id": c["id"], "name": c["name"], "startAt": 0} for c in communities[:4]]
    session["on"].append({"on": "ad:targets", "send": {"t": "ad:targets", "kind": "community", "list": targets}})
    session["on"].append({"on": "ad:save", "send": {"t": "ad:saved", "id": "cmp-new"}})



# --- What the user does: answers built from the request and the session's state ---
def relative_times(session):
    """Every time in the session as an offset from the moment it is played ("{{@now-N}}"), so a
    message sent an hour before the welcome reads an hour old whatever the machine's clock."""
    span = 2 * 365 * 86_400_000

    def walk(v):
        if isinstance(v, bool):
            return v
        if isinstance(v, int) and abs(v - NOW) <= span:
            d = v - NOW
            return "{{@now}}" if d == 0 else f"{{{{@now{d:+d}}}}}"
        if isinstance(v, dict):
            return {k: walk(x) for k, x in v.items()}
        if isinstance(v, list):
            return [walk(x) for x in v]
        return v
    return walk(session)


def user_actions_demo(session, communities, welcome, roster_of):
    """The answers to what a user does in the demo, each built from the request: a community
    created (with its own channels) or joined from the directory or by invite, a subscription
    bought (its purchase state, then the join), wall posts and comments with counts that move,
    the upload slots (the backend keeps the file and serves it back), chat messages echoed with
    their files, a poll vote that moves its totals, the pet fed and petted, friend requests
    accepted or refused and an event created."""
    state = session.setdefault("state", {})
    me = {"id": ME, "name": "Luana Pereira", "photo": "avatar:7"}

    # The hello: a signed-in device gets the account; a new identity keeps the name it typed.
    state["fanu"] = {"on": True, "entitlements": []}
    hello = next(r for r in session["on"] if r["on"] == "hello")
    welcome["fanu"] = "{{=$fanu}}"
    welcome["now"] = "{{=@now}}"  # the server's clock when it answers
    welcome["account"] = "{{=$account}}"
    # The name is the identity's, with a token too: a restarted sign-up keeps the name it typed.
    hello["do"] = [{"set": "account", "to": ACCOUNT},
                   {"set": "account.display_name", "to": "{{user.name}}", "if": "user.name"}]

    # Communities: a new one with its own channels; the directory's, joined by id or invite.
    cid = "c-n{{@id}}"
    created = {"id": cid, "name": "{{community.name}}", "tagline": "{{community.tagline}}",
               "photo": "{{community.photo}}", "public": "{{=community.public}}", "owner": ME, "members": [ME],
               "memberCount": 1, "joined": True, "accent": TONES[1], "roles": {ME: "owner"}, "memberRoles": {},
               "categories": [{"id": cid + "/cat-texto", "name": "Texto"}, {"id": cid + "/cat-voz", "name": "Voz"}],
               "channels": [{"id": cid + "/geral", "name": "geral", "kind": "text", "cat": cid + "/cat-texto"},
                            {"id": cid + "/sala", "name": "Sala", "kind": "voice", "cat": cid + "/cat-voz",
                             "limit": 12}],
               "welcome": "Bem-vindo ao {{community.name}}!"}
    # Kept in the state, so the lookups, the member list and the roster answer for it afterwards.
    state["communities"] = {}
    session["on"].append({"on": "community:create", "do": [{"set": "communities." + cid, "to": created}],
                          "send": [{"t": "community", "community": created}, {"t": "community:created", "id": cid}]})
    # A channel added to one of them, or to a community of the welcome the user owns or runs as
    # an admin (those are kept apart: the welcome answers their lookups and lists): the
    # community as it now stands. Moderators and members may not add channels.
    # The welcome's communities are kept too ("home", in the welcome's order), so what changes in
    # them (a channel added, a member let in) is in the next welcome.
    state["home"] = {c["id"]: c for c in communities}
    state["managed"] = {c["id"]: True for c in communities if c["owner"] == ME or c["roles"].get(ME) in ("owner", "admin")}
    for table, records in (("communities", "communities"), ("managed", "home")):
        for kind, cat in (("text", "cat-texto"), ("voice", "cat-voz")):
            channel = {"id": "{{id}}/ch-{{@id}}", "name": "{{name}}", "kind": kind, "cat": "{{id}}/" + cat}
            if kind == "voice":
                channel["limit"] = "{{=limit}}"
            session["on"].append({"on": "channel:create", "when": {"kind": kind}, "if": f"${table}.:id",
                                  "do": [{"push": f"{records}.:id.channels", "value": channel}],
                                  "send": {"t": "community", "community": f"{{{{=${records}.:id}}}}"}})
    directory = session["explore"]["communities"]
    state["directory"], state["invites"] = {}, {}
    for i, entry in enumerate(directory):
        members = [p["id"] for p in PEOPLE[20:28 + 5 * i]]
        entry["memberCount"] = len(members)
        cats = [{"id": entry["id"] + "/cat", "name": "Canais"}]
        record = dict(entry, members=members, owner=members[0], roles={members[0]: "owner"}, joined=False,
                      public=entry["access"] != "invite", categories=cats,
                      channels=[dict(ch, cat=cats[0]["id"]) for ch in entry["channels"]])
        if entry["access"] == "invite":
            record["invite"] = "TrilhasSP"
            state["invites"][record["invite"]] = entry["id"]
        state["directory"][entry["id"]] = record
    session["explore"]["communities"] = directory
    # Explore's featured community (the client's own card for it): its preview and its join ask
    # the directory by id like any other, but a search does not list it beside the card.
    for record in state["directory"].values():
        record["listed"] = True
    members = [p["id"] for p in PEOPLE[10:22]]
    cats = [{"id": "builders/main", "name": "Conversa"}, {"id": "builders/voice", "name": "Voz"}]
    state["directory"]["builders"] = {
        "id": "builders", "name": "Construtores", "tagline": "Quem vende o que constrói: sites de cliente, lojas e SaaS.",
        "topic": "tech", "country": "BR", "access": "open", "icon": "cover-squad", "memberCount": len(members),
        "online": 5, "calls": 1, "members": members, "owner": members[0], "roles": {members[0]: "owner"},
        "joined": False, "public": True, "listed": False, "categories": cats,
        "welcome": "Chega mais! Aqui se fala de cliente, preço e entrega.",
        "channels": [{"id": "builders/geral", "name": "geral", "kind": "text", "cat": "builders/main"},
                     {"id": "builders/clientes", "name": "primeiro-cliente", "kind": "text", "cat": "builders/main"},
                     {"id": "builders/foco", "name": "foco", "kind": "voice", "cat": "builders/voice"}]}
    # The directory answers a search with the records that match what the client sent (the typed
    # text in a name or tagline, the topic, the country), echoing the filter; a lookup by id with
    # that one community, the directory's or one created here.
    session["on"] += [
        {"on": "directory", "when": {"id": None},
         "do": [{"filter": "found", "from": "directory", "where": {"topic": "topic", "country": "country"},
                 "is": {"listed": True}, "search": "q", "in": ["name", "tagline"]}],
         "send": {"t": "directory", "q": "{{q}}", "topic": "{{=topic}}", "country": "{{=country}}",
                  "communities": "{{=$found}}"}},
        {"on": "directory", "if": "$directory.:id",
         "send": {"t": "directory", "id": "{{id}}", "communities": ["{{=$directory.:id}}"]}},
        {"on": "directory", "if": "$communities.:id",
         "send": {"t": "directory", "id": "{{id}}", "communities": ["{{=$communities.:id}}"]}},
        {"on": "directory", "if": "id", "unless": ["$directory.:id", "$communities.:id"],
         "send": {"t": "directory", "id": "{{id}}", "communities": []}},
    ]
    # "joined" marks what the user is in, for the rules' conditions (a false flag still names a value).
    state["joined"] = {}
    join = lambda at, cid: [{"set": at + ".joined", "to": True}, {"push": at + ".members", "value": ME},
                            {"add": at + ".memberCount", "by": 1}, {"set": at + ".requested", "to": False},
                            {"set": "joined." + cid, "to": True}]
    # The expired invite of the chat's showcase stays refused; any other unknown code is invalid.
    session["on"] = [r for r in session["on"] if r["on"] != "community:join"]
    # A request to join a community that asks for approval: registered (the directory marks it
    # requested), cancelled, or refused for a member or a community the directory does not hold.
    session["on"] += [
        {"on": "community:request", "if": "$directory.:id", "unless": "$joined.:id",
         "do": [{"set": "directory.:id.requested", "to": True}],
         "send": [{"t": "community:requested", "id": "{{id}}"},
                  {"t": "directory", "id": "{{id}}", "communities": ["{{=$directory.:id}}"]}]},
        {"on": "community:request", "if": "$joined.:id",
         "send": {"t": "community:request-failed", "id": "{{id}}", "reason": "member"}},
        {"on": "community:request", "unless": ["$directory.:id", "$joined.:id"],
         "send": {"t": "community:request-failed", "id": "{{id}}", "reason": "gone"}},
        {"on": "community:request-cancel", "if": "$directory.:id",
         "do": [{"set": "directory.:id.requested", "to": False}],
         "send": {"t": "community:request-cancelled", "id": "{{id}}"}},
    ]
    state["expired"] = {"RustNordeste": True}
    state["paid"] = {cid: True for cid, record in state["directory"].items() if record["access"] == "paid"}
    state["subscribed"] = {}
    session["on"] += [
        # A member joining again is told so first: the rules after it see the join they make.
        {"on": "community:join", "if": ["$directory.:id", "$joined.:id"],
         "send": [{"t": "community", "community": "{{=$directory.:id}}"}, {"t": "community:joined", "id": "{{id}}"}]},
        {"on": "community:join", "if": "$directory.:id", "unless": ["$joined.:id", "$paid.:id"],
         "do": join("directory.:id", ":id"),
         "send": [{"t": "community", "community": "{{=$directory.:id}}"}, {"t": "community:joined", "id": "{{id}}"}]},
        # A paid community takes its subscribers; anyone else is refused for want of one.
        {"on": "community:join", "if": ["$directory.:id", "$paid.:id", "$subscribed.:id"], "unless": "$joined.:id",
         "do": join("directory.:id", ":id"),
         "send": [{"t": "community", "community": "{{=$directory.:id}}"}, {"t": "community:joined", "id": "{{id}}"}]},
        {"on": "community:join", "if": ["$directory.:id", "$paid.:id"], "unless": ["$subscribed.:id", "$joined.:id"],
         "send": {"t": "fanu:denied", "kind": "community_sub", "ref": "{{id}}"}},
        {"on": "community:join", "if": "$communities.:id",
         "send": [{"t": "community", "community": "{{=$communities.:id}}"}, {"t": "community:joined", "id": "{{id}}"}]},
        # A community the server does not know: the refusal's own reason, worded as an unknown code.
        {"on": "community:join", "if": "id", "unless": ["$directory.:id", "$communities.:id"],
         "send": {"t": "community:join-failed", "id": "{{id}}", "reason": "not_found"}},
        {"on": "community:join", "if": "$invites.:invite", "unless": "$joined.:$invites/:invite",
         "do": join("directory.:$invites/:invite", ":$invites/:invite"),
         "send": [{"t": "community", "community": "{{=$directory.:$invites/:invite}}"},
                  {"t": "community:joined", "id": "{{$invites.:invite}}"}]},
        {"on": "community:join", "if": "$expired.:invite",
         "send": {"t": "community:join-failed", "reason": "expired"}},
        {"on": "community:join", "when": {"id": None}, "unless": ["$invites.:invite", "$expired.:invite"],
         "send": {"t": "community:join-failed", "reason": "invalid"}},
    ]
    # A subscription: the payment page (the backend's own), then the purchase state that lists it;
    # the client then joins the community it opens.
    session["http"].append({"method": "GET", "path": "/pagamento", "status": 200, "content_type": "text/html",
                            "body": "<html><body><h1>Pagamento aprovado</h1><p>Pode voltar para o app.</p></body></html>"})
    session["on"].append({"on": "fanu:checkout", "when": {"kind": "community_sub"},
                          "do": [{"push": "fanu.entitlements", "value": {"kind": "{{kind}}", "ref": "{{ref}}"}},
                                 {"set": "subscribed.:ref", "to": True}],
                          "send": [{"t": "fanu:checkout", "kind": "{{kind}}", "ref": "{{ref}}",
                                    "url": "{{@base}}/pagamento?ref={{ref}}"},
                                   {"t": "fanu:state", "on": True, "entitlements": "{{=$fanu.entitlements}}"}]})

    # The wall: a post published with its files, comments kept per post with their counts.
    post = {"id": "post-n{{@id}}", "topic": "{{post.topic}}", "kind": "{{post.kind}}", "title": "{{post.title}}",
            "text": "{{post.text}}", "author": ME, "name": me["name"], "photo": me["photo"], "at": "{{=@now}}",
            "comments": 0, "files": "{{=$posted_files}}"}
    session["on"].append({"on": "post:create", "do": [{"pick": "posted_files", "ids": "post.files", "from": "files"}],
                          "send": [{"t": "post:ok", "id": "{{id}}", "ref": "{{ref}}"},
                                                        {"t": "post", "id": "{{id}}", "post": post}]})
    state["comments"], state["comment_counts"] = {}, {}
    lists = [r for r in session["on"] if r["on"] == "comments:list"]
    first, older = lists[0], lists[1]
    page = first["send"]
    for rule in session["on"]:
        if rule["on"] == "posts:list":
            for p_ in rule["send"].get("pinned", []) + rule["send"]["list"]:
                state["comments"][p_["id"]] = page["list"]
                p_["comments"] = len(page["list"]) + len(older["send"]["list"])
                state["comment_counts"][p_["id"]] = p_["comments"]
    cursor = page["next"]
    state["cursors"] = {pid: cursor for pid in state["comments"]}
    page["list"] = "{{=$comments.:post}}"
    page["next"] = "{{=$cursors.:post}}"
    comment = {"id": "cm-n{{@id}}", "author": ME, "name": me["name"], "photo": me["photo"], "at": "{{=@now}}",
               "text": "{{text}}"}
    session["on"].append({"on": "comment:create",
                          "do": [{"push": "comments.:post", "value": comment}, {"add": "comment_counts.:post"}],
                          "send": [{"t": "comment:ok", "id": "{{id}}", "ref": "{{ref}}"},
                                   {"t": "comment", "id": "{{id}}", "post": "{{post}}",
                                    "count": "{{=$comment_counts.:post}}", "comment": comment}]})

    # Uploads: a slot at the backend's own target, whose file the chat and the wall then name.
    file = {"id": "up-{{@id}}", "name": "{{name}}", "size": "{{=size}}", "type": "{{type}}",
            "url": "{{@base}}/upload/up-{{@id}}"}
    state["files"] = {}
    session["on"].append({"on": "upload", "do": [{"set": "files.up-{{@id}}", "to": file}],
                          "send": {"t": "upload:ok", "ref": "{{ref}}", "id": "up-{{@id}}",
                                   "put": "{{@base}}/upload/up-{{@id}}", "url": "{{@base}}/upload/up-{{@id}}"}})
    # Chat messages come back as the server keeps them: mine, now, with the uploaded file.
    echo = {"id": "{{msg.id}}", "text": "{{msg.text}}", "replyTo": "{{=msg.replyTo}}", "author": ME,
            "name": me["name"], "photo": me["photo"], "at": "{{=@now}}", "mentions": "{{=msg.mentions}}",
            "file": "{{=$files.:msg/file/id}}"}
    state["messages"] = welcome["messages"]
    welcome["messages"] = "{{=$messages}}"
    session["on"].append({"on": "msg", "do": [{"push": "messages.:channel", "value": echo}],
                          "send": {"t": "msg", "channel": "{{channel}}", "msg": echo}})

    # The living room's poll: each vote moves its totals.
    voice = next(r for r in session["on"] if r["on"] == "voice" and "when" not in r)
    poll = voice["send"][0]["polls"][0]
    state["polls"] = {poll["id"]: dict(poll, room="")}
    # A voice frame names the room on every change of the user's state (a mute, a camera): the
    # room's poll and reactions come once, when the user comes in ("in_room", emptied on leaving
    # and at each hello), and the poll carries the user's own vote ("mine"), taken once.
    voice.update({"if": "channel", "unless": "$in_room.:channel"})
    voice["do"] = [{"set": "in_room", "to": {}}, {"set": "in_room.:channel", "to": True},
                   {"set": f"polls.{poll['id']}.room", "to": "{{channel}}"}]
    voice["send"][0]["polls"] = [f"{{{{=$polls.{poll['id']}}}}}"]
    state["in_room"] = {}
    leave = next(r for r in session["on"] if r["on"] == "voice" and r.get("when") == {"channel": None})
    leave["do"] = [{"set": "in_room", "to": {}}]
    session["on"].append({"on": "poll:vote", "if": "$polls.:id", "unless": "$polls.:id.mine",
                          "do": [{"add": "polls.:id.counts.:option"}, {"add": "polls.:id.total"},
                                 {"set": "polls.:id.mine", "to": "{{=option}}"}],
                          "send": [{"t": "poll:voted", "id": "{{id}}", "option": "{{=option}}"},
                                   {"t": "poll", "poll": "{{=$polls.:id}}"}]})
    session["on"].append({"on": "poll:vote", "if": "$polls.:id.mine", "send": {"t": "poll", "poll": "{{=$polls.:id}}"}})

    # The pet homes: feeding and petting change the home the next state shows.
    pet_rule = next(r for r in session["on"] if r["on"] == "pet:get")
    state["pets"] = {h["owner"]: h for h in pet_rule["send"]}
    home_of_me = state["pets"][ME]
    # Needs run from 0 to 100, food from 0 to the home's capacity and today's points up to the
    # day's cap; a pat is one a day per home. What would pass a bound is refused with its code.
    home = f"pets.{ME}"
    feed = [{"add": f"{home}.food", "by": -1, "min": 0},
            {"add": f"{home}.pet.needs.hunger", "by": 15, "min": 0, "max": 100},
            {"add": f"{home}.pet.needs.energy", "by": 5, "min": 0, "max": 100}]
    care = [{"add": "pets.:id.pet.needs.happy", "by": 5, "min": 0, "max": 100},
            {"add": "pets.:id.pet.needs.bond", "by": 2, "min": 0, "max": 100},
            {"add": "pets.:id.today.visit", "max": "$pets.:id.today.cap"},
            {"add": "pets.:id.today.total", "max": "$pets.:id.today.cap"},
            {"set": "pets.:id.pet.cared", "to": True}]
    error = lambda code: {"t": "pet:error", "code": code}
    session["on"] += [
        {"on": "pet:feed", "if": f"${home}.pet", "reached": {f"${home}.food": 1},
         "below": {f"${home}.pet.needs.hunger": 100}, "do": feed, "send": f"{{{{=${home}}}}}"},
        {"on": "pet:feed", "if": f"${home}.pet", "below": {f"${home}.food": 1}, "send": error("no_food")},
        {"on": "pet:feed", "if": f"${home}.pet", "reached": {f"${home}.food": 1, f"${home}.pet.needs.hunger": 100},
         "send": error("full")},
        {"on": "pet:care", "if": "$pets.:id.pet", "unless": "$pets.:id.pet.cared", "do": care,
         "send": "{{=$pets.:id}}"},
        {"on": "pet:care", "if": "$pets.:id.pet.cared", "send": error("cared_today")},
        {"on": "pet:care", "if": "$pets.:id.egg", "send": error("egg_wait")},
    ]
    pet_rule["send"] = [f"{{{{=$pets.{h['owner']}}}}}" for h in pet_rule["send"]]
    # A greeting spends one of the day's; the home that follows shows the ones left, and past
    # the last the pet answers with its canned line (that refusal comes first, so the greeting
    # that spends the last one is not refused too).
    at = next(i for i, r in enumerate(session["on"]) if r["on"] == "pet:hi")
    hi = session["on"][at]
    hi.update({"if": f"${home}.pet", "reached": {f"${home}.hiLeft": 1},
               "do": [{"add": f"{home}.hiLeft", "by": -1, "min": 0, "max": home_of_me["hiLeft"]}],
               "send": [hi["send"], f"{{{{=${home}}}}}"]})
    session["on"].insert(at, {"on": "pet:hi", "if": f"${home}.pet", "below": {f"${home}.hiLeft": 1},
                              "send": error("hi_wait")})

    # Friend requests: accepted (the friend's card kept from the request) or refused.
    state["people"] = {p["id"]: {"id": p["id"], "name": p["name"], "photo": p["photo"]} for p in PEOPLE}

    # Member lists of the communities the welcome does not carry: the directory's (with the user
    # once joined) and the ones created here, their rows from the people table; the roster of
    # each; any other community an empty list.
    state["member_rows"] = {p: dict(r, role="member") for p, r in dict(state["people"], **{ME: me}).items()}
    state["owner_rows"] = {ME: dict(me, role="owner", online=True)}
    # The welcome's communities list their rows as kept (a request let in joins them); a search
    # keeps the rows whose name holds the text the client sent, and the total counts those.
    member_search = [{"filter": "listed", "from": "listed", "search": "q", "in": ["name", "username"]},
                     {"count": "listed_n", "of": "listed"}]
    pages = [r for r in session["on"] if r["on"] == "members:list" and "when" in r]
    state["member_pages"] = {r["when"]["id"]: r["send"]["list"] for r in pages}
    session["on"] = [r for r in session["on"] if not (r["on"] == "members:list" and "when" in r)]
    session["on"].append({"on": "members:list", "if": "$member_pages.:id",
                          "do": [{"filter": "listed", "from": "member_pages.:id", "search": "q",
                                  "in": ["name", "username"]}, {"count": "listed_n", "of": "listed"}],
                          "send": {"t": "community:members", "id": "{{id}}", "total": "{{=$listed_n}}",
                                   "list": "{{=$listed}}"}})
    # Requests to join a community the user runs: kept per community; one let in becomes a member
    # (its row, the community's list and count), one turned down is gone.
    asked = next(r for r in session["on"] if r["on"] == "community:requests")
    state["requests"] = {cid: list(asked["send"]["list"]) for cid in state["managed"]}
    asked.update({"if": "$requests.:id", "do": [{"count": "requests_n", "of": "requests.:id"}]})
    asked["send"].update({"total": "{{=$requests_n}}", "list": "{{=$requests.:id}}"})
    newcomer = {"id": "{{user}}", "name": "{{$people.:user.name}}", "photo": "{{$people.:user.photo}}",
                "role": "member", "online": False, "joinedAt": "{{=@now}}"}
    session["on"] += [
        {"on": "community:requests", "unless": "$requests.:id",
         "send": {"t": "community:requests", "id": "{{id}}", "total": 0, "list": []}},
        {"on": "community:request-decide", "when": {"approve": True}, "if": ["$requests.:id", "$home.:id"],
         "do": [{"remove": "requests.:id", "id": "{{user}}"}, {"push": "member_pages.:id", "value": newcomer},
                {"push": "home.:id.members", "value": "{{user}}"}, {"add": "home.:id.memberCount"}],
         "send": {"t": "community", "community": "{{=$home.:id}}"}},
        {"on": "community:request-decide", "when": {"approve": False}, "if": "$requests.:id",
         "do": [{"remove": "requests.:id", "id": "{{user}}"}]},
    ]
    state["welcomed"] = {c["id"]: True for c in communities}
    for table, rows in (("directory", "member_rows"), ("communities", "owner_rows")):
        session["on"].append({"on": "members:list", "if": f"${table}.:id",
                              "do": [{"pick": "listed", "ids": f"${table}.:id.members", "from": rows},
                                     *member_search],
                              "send": {"t": "community:members", "id": "{{id}}",
                                       "total": "{{=$listed_n}}", "list": "{{=$listed}}"}})
    session["on"].append({"on": "members:list", "unless": ["$welcomed.:id", "$directory.:id", "$communities.:id"],
                          "send": {"t": "community:members", "id": "{{id}}", "total": 0, "list": []}})
    state["rosters"] = {}
    for cid, record in state["directory"].items():
        joined = dict(record, members=record["members"] + [ME], memberCount=record["memberCount"] + 1)
        state["rosters"][cid] = roster_of(joined)
    mine = roster_of({"owner": ME, "roles": {ME: "owner"}, "members": [ME], "memberCount": 1, "id": "{{id}}"})
    session["on"] += [
        {"on": "members:page", "if": "$joined.:id", "send": "{{=$rosters.:id}}"},
        {"on": "members:page", "if": "$communities.:id", "send": mine},
    ]
    # Friends are kept by id: an accepted one is in the next welcome's list, a removed one gone.
    state["friends"] = {f["id"]: f for f in welcome["friends"]}
    welcome["friends"] = "{{=$friend_list}}"
    accepted = {"id": "{{id}}", "state": "accepted", "user": "{{=$people.:id}}"}
    session["on"] += [
        {"on": "friend.accept", "do": [{"set": "friends.:id", "to": accepted}],
         "send": {"t": "friend", "id": "{{id}}", "state": "accepted", "user": "{{=$people.:id}}"}},
        {"on": "friend.remove", "do": [{"set": "friends.:id", "to": None}],
         "send": {"t": "friend", "id": "{{id}}", "state": "none"}},
    ]

    # An event created: the event as the community keeps it, then the creation's answer.
    event = {"id": "ev-n{{@id}}", "community": "{{id}}", "title": "{{event.title}}",
             "description": "{{event.description}}", "startAt": "{{=event.startAt}}",
             "duration": "{{=event.duration}}", "tz": "{{event.tz}}", "tzOffset": "{{=event.tzOffset}}",
             "link": "{{=event.link}}", "access": "{{event.access}}", "ticket": "{{=event.ticket}}",
             "endsAt": "{{=$event_end}}", "host": ME, "going": 1, "me": True}
    session["on"].append({"on": "event:create",
                          "do": [{"set": "event_end", "to": "{{=event.startAt}}"},
                                 {"add": "event_end", "by": "event.duration", "times": 60_000}],
                          "send": [{"t": "event", "id": "{{id}}", "event": event},
                                                         {"t": "event:created", "id": "{{id}}",
                                                          "eid": "ev-n{{@id}}", "ref": "{{ref}}"}]})

    # The welcome is built from the state at each hello: the welcome's communities, the ones created
    # and the directory's joined, in that order; the friends as kept; and the user in no room yet.
    welcome["communities"] = "{{=$mine}}"
    hello["do"] += [{"filter": "mine", "from": ["home", "communities", "directory"], "is": {"joined": True}},
                    {"filter": "friend_list", "from": "friends"},
                    {"set": "in_room", "to": {}}]

    # A direct call the user takes: the caller is in the call's room with the user; whoever ends
    # it leaves the room. (A call the user places keeps ringing: no one answers it.)
    peer = {"t": "voice", "user": "{{to}}", "channel": "{{room}}", "state": {"muted": False, "at": "{{=@now}}"}}
    session["on"] += [
        {"on": "call", "when": {"kind": "accept"}, "if": ["to", "room"], "send": peer},
        {"on": "call", "when": {"kind": "end"}, "if": "to", "send": {"t": "voice", "user": "{{to}}"}},
    ]

def as_the_user(session):
    """The user's own card wherever the session shows it (member lists and rosters, wall posts and
    comments, chat echoes, projects, bans): the name and photo of the identity the hello names,
    so a fresh sign-up reads as the name typed, not the scripted one. Replies and changes are
    templates and name the card the hello keeps in the state; the state's own records of the user
    take the card when the hello comes."""
    scripted = {"name": "Luana Pereira", "photo": "avatar:7"}
    card = {"name": "{{$me.name}}", "photo": "{{$me.photo}}"}

    def mine(v):
        return isinstance(v, dict) and ME in (v.get("id"), v.get("author")) and v.get("name") == scripted["name"]

    def walk(v):
        if isinstance(v, dict):
            v = {k: walk(x) for k, x in v.items()}
            if mine(v):
                v.update({k: card[k] for k in card if v.get(k) == scripted[k]})
            if v.get("byName") == scripted["name"]:
                v["byName"] = card["name"]
            return v
        if isinstance(v, list):
            return [walk(x) for x in v]
        return v

    for rule in session["on"]:
        if "send" in rule:
            rule["send"] = walk(rule["send"])
        for c in rule.get("do", []):
            for key in ("to", "value"):
                if key in c:
                    c[key] = walk(c[key])

    def paths(v, at):
        if mine(v):
            yield at
        items = v.items() if isinstance(v, dict) else enumerate(v) if isinstance(v, list) else ()
        for k, x in items:
            yield from paths(x, at + [str(k)])
    records = dict(session["state"])
    # The scripted card until a hello names another, so an answer before any hello names it too.
    session["state"]["me"] = dict(scripted, id=ME)
    hello = next(r for r in session["on"] if r["on"] == "hello")
    hello["do"] = [
        {"set": "me.name", "to": "{{user.name}}", "if": "user.name"},
        {"set": "me.photo", "to": "{{user.photo}}", "if": "user.photo"},
        {"set": "me.photo", "to": "", "if": "user", "unless": "user.photo"},
    ] + [{"set": ".".join(at + [k]), "to": card[k]} for at in paths(records, []) for k in card] + hello["do"]


def main():
    communities = [community(i + 1, spec) for i, spec in enumerate(COMMUNITIES)]
    community_look_demo(communities)
    messages = {}
    for c in communities:
        for ch in c["channels"]:
            if ch["kind"] == "text":
                messages[ch["id"]] = messages_for(ch["id"], c["members"], 12)
    messages["tavro/pt-chat"] = messages_for("tavro/pt-chat", [p["id"] for p in PEOPLE[:25]], 30)
    presence = [{k: p[k] for k in ("id", "name", "photo", "tone", "building", "username")} for p in PEOPLE[:35]]
    friends = [{"id": p["id"], "state": "accepted", "user": {"id": p["id"], "name": p["name"], "photo": p["photo"]}}
               for p in PEOPLE[1:9]]
    # Two requests received before this session, waiting on the friends page.
    friends += [{"id": p["id"], "state": "incoming", "user": {"id": p["id"], "name": p["name"], "photo": p["photo"]}}
                for p in PEOPLE[46:48]]
    # Occupied voice rooms in four communities.
    voice = {}
    for k, c in enumerate(communities[:4]):
        room = c["channels"][-2 + (k % 2)]["id"]
        voice[room] = {pid: {"muted": j % 2 == 1, "at": NOW - j * 60_000}
                       for j, pid in enumerate(c["members"][1:3 + k])}
    # Events: one live now, one soon, one ticketed, one next week.
    event_specs = [("Meetup de Rust no Porto Digital", -1_800_000, 5_400_000, None),
                   ("Forró de sexta", 1_200_000, 10_800_000, None),
                   ("Roda de leitura: Grande Sertão", 86_400_000, 7_200_000, {"price": 1500, "currency": "BRL"}),
                   ("Final do campeonato", 7 * 86_400_000, 7_200_000, None)]
    events = []
    for i, (title, start, length, ticket) in enumerate(event_specs):
        c = communities[i]
        e = {"id": f"ev-{i}", "title": title, "community": c["id"], "channel": c["channels"][-2]["id"],
             "startAt": NOW + start, "endsAt": NOW + start + length, "place": CITIES[i],
             "duration": length // 60_000, "host": c["owner"], "going": 5 + i * 7, "rsvp": i == 0}
        if ticket:
            e["ticket"] = ticket
        events.append(e)
    reminders = [{"id": "ev-1", "title": events[1]["title"], "community": events[1]["community"], "in": 1_200_000}]
    # Unread conversations: a direct conversation and channels in three communities.
    dm = "dm:" + "|".join(sorted([ME, PEOPLE[3]["id"]]))
    messages[dm] = messages_for(dm, [PEOPLE[3]["id"]], 4)
    unread = [dm] + [c["channels"][1]["id"] for c in communities[1:4]] + [communities[0]["channels"][0]["id"]]
    paged_channel, paged = chat_showcase(communities, messages)
    # A coding peer for the direct-message header; a new community of the demo user (checklist).
    coder = dict(presence[5])
    coder.pop("building", None)
    coder["activity"] = {"app": "code", "label": "Mapa das feiras livres", "state": "building"}
    presence[5] = coder
    coder_dm = "dm:" + "|".join(sorted([ME, coder["id"]]))
    messages[coder_dm] = [
        {"id": "m-coder-1", "author": coder["id"], "text": "Subi a versão nova do mapa, dá uma olhada: https://tavrofanu.com.br/p/feiras",
         "at": NOW - 1_800_000, "name": coder["name"], "photo": coder["photo"]},
        {"id": "m-coder-2", "author": ME, "text": "Vi agora! Ficou rápido demais 🚀", "at": NOW - 1_500_000},
    ]
    fresh = community(len(communities) + 1, ("Oficina da Luana", "Um cantinho novo para começar", ["geral", "ideias"]))
    fresh.update({"owner": ME, "members": [ME, PEOPLE[1]["id"], PEOPLE[2]["id"]], "memberCount": 3,
                  "roles": {ME: "owner"}, "memberRoles": {}, "invite": "OficinaLua"})
    communities.append(fresh)
    welcome = {"t": "welcome", "now": NOW, "messages": messages, "presence": presence, "online": len(presence),
               "voice": voice, "voiceCounts": {k: len(v) for k, v in voice.items()}, "communities": communities,
               "officials": ["tavro"], "officialCounts": {"tavro": 48213},
               "account": ACCOUNT, "friends": friends, "blocks": [], "events": events, "eventReminders": reminders,
               "posts": [{"id": f"p-{i}", "author": PEOPLE[i]["id"], "text": rng.choice(LINES), "at": NOW - i * 3_600_000}
                         for i in range(20)],
               "projects": [{"id": f"{i:016x}", "name": n, "owner": PEOPLE[i]["id"]} for i, n in
                            enumerate(["Mapa das feiras livres", "Bot de previsão de ondas", "Catálogo de sementes"])],
               "ads": {"sell": False, "items": [{"id": "ad-1", "title": "Curso de violão em Olinda"}]},
               "pet": {"kind": "gato", "name": "Paçoca", "mood": "happy"}}
    pet = {"id": "pet-1", "owner": ME, "species": {"id": "gato", "name": {"pt": "Gato-do-mato", "en": "Margay"},
                                                    "type": "mata"},
           "mood": "happy", "level": 3, "days": 12, "needs": {"hunger": 62, "happy": 80, "energy": 55, "bond": 70}}
    # --- pets: sprite frames for each mood and "blink" (drawn by the page shots and served under the
    # allow-listed maker domain), a look, a memorial ---
    pet["art"] = {f: "{{@base}}" + sprite_path(f) for f in SPRITE_FRAMES}
    pet["genome"] = {"hue": 18, "sat": 1.1, "mark": "spots", "markHue": 30, "markSeed": 7, "eye": "soft"}
    pet["nature"] = "curious"
    memorial = {"id": "pet-0", "owner": ME, "state": "dead", "level": 5, "days": 40,
                "species": {"id": "tatu", "name": {"pt": "Tatu-bola", "en": "Three-banded armadillo"}, "type": "sertao"}}
    # --- end pets ---
    home = {"t": "pet:state", "owner": ME, "self": True, "pet": pet, "badge": True, "food": 3, "foodMax": 5,
            "memorials": [memorial],
            "today": {"visit": 2, "online": 1, "voice": 1, "act": 3, "total": 7, "cap": 10}, "hiLeft": 3,
            "vacation": {"left": 5, "max": 7}, "missed": 0,
            "visitors": [{"id": p["id"], "name": p["name"]} for p in PEOPLE[1:4]]}
    # Another user's home to visit, with the same sprites in other colours, and a home whose
    # egg is still hatching.
    friend_pet = dict(pet, id="pet-7", owner=PEOPLE[5]["id"], mood="sleeping", level=6, days=48,
                      nature="calm", genome={"hue": 200, "sat": 0.9, "mark": "stripes", "markHue": 220,
                                             "markSeed": 3, "eye": "round"})
    visit_home = {"t": "pet:state", "owner": PEOPLE[5]["id"], "self": False, "pet": friend_pet, "badge": True,
                  "food": 4, "foodMax": 5, "today": {"visit": 1, "total": 4, "cap": 10}}
    egg_home = {"t": "pet:state", "owner": PEOPLE[6]["id"], "self": False, "egg": {"hatchIn": 5 * 3_600_000},
                "memorials": [dict(memorial, id="pet-3", owner=PEOPLE[6]["id"])]}
    def members_page(c):
        def row(i, pid):
            if pid == ME:
                return {"id": ME, "name": "Luana Pereira", "role": "owner" if c["owner"] == ME else "member",
                        "online": True, "photo": "avatar:7"}
            p = PEOPLE[int(pid[2:])]
            role = c["roles"].get(pid, "member")
            role = "admin" if role == "owner" and c["owner"] != pid else role
            return {"id": pid, "name": p["name"], "photo": p["photo"], "role": role, "online": i % 3 == 0,
                    "joinedAt": NOW - i * 86_400_000}
        return {"t": "community:members", "id": c["id"], "total": len(c["members"]),
                "list": [row(i, pid) for i, pid in enumerate(c["members"])]}
    # The member panel's first page of every community (its members, online people first, the
    # rest of the member count in the offline section). A rule answers every request alike, so
    # each request gets all of them; the store files each under its community.
    online_ids = {p["id"] for p in presence} | {ME}

    def roster_of(c):
        def row(pid):
            p = PEOPLE[int(pid[2:])] if pid != ME else {"name": "Luana Pereira", "photo": "avatar:7"}
            # One owner: where the demo user owns the community, the roles' first "owner" is an admin.
            role = "owner" if c["owner"] == pid else c["roles"].get(pid, "member")
            role = "admin" if role == "owner" and c["owner"] != pid else role
            return {"id": pid, "name": p["name"], "photo": p["photo"], "online": pid in online_ids,
                    "role": role if role in ("owner", "admin", "mod") else "member"}
        rows = [row(pid) for pid in c["members"]]
        rows = [r for r in rows if r["online"]] + [r for r in rows if not r["online"]]
        online = sum(r["online"] for r in rows)
        return {"t": "community:roster", "id": c["id"], "from": 0, "rows": rows, "members": c["memberCount"],
                "shown": len(rows),
                "sections": [{"key": "online", "name": "Online", "n": online, "shown": online},
                             {"key": "offline", "name": "Offline", "n": c["memberCount"] - online,
                              "shown": len(rows) - online}]}
    tavro = {"id": "tavro", "owner": "tavro", "roles": {}, "members": [p["id"] for p in PEOPLE[:25]],
             "memberCount": 48213}
    rosters = [roster_of(c) for c in communities + [tavro]]
    entries = [{"posicao": i + 1, "sub": f"sub-{p['id']}", "zuna_id": p["id"], "nome": p["name"],
                "valor": 120 - i * 9, "avatar": p["photo"]} for i, p in enumerate(PEOPLE[:12])]
    rankings = {"rankings": [{"tipo": "projetos", "titulo": "Projetos no ar", "unidade": "projetos", "disponivel": True},
                             {"tipo": "sites", "titulo": "Sites publicados", "unidade": "sites", "disponivel": True}],
                "eu": {"aparece": True, "pode_mudar": True}, "itens": entries, "disponivel": True}
    # The home feed, the home summary, profile cards and statistics, the community ranking.
    feed_items = [{"id": f"fi-{i}", "kind": ["post", "milestone", "live"][i % 3], "at": NOW - i * 900_000,
                   "user": {"id": p["id"], "name": p["name"], "photo": p["photo"]},
                   "data": {"what": "hours", "n": 10 + i} if i % 3 == 1 else {"text": rng.choice(LINES)},
                   "cheers": {"fire": i % 4, "heart": 1 + i % 2}} for i, p in enumerate(PEOPLE[1:9])]
    home_frame = {"t": "home", "calls": [{"room": c["channels"][-2]["id"], "cid": c["id"], "community": c["name"],
                                           "channel": c["channels"][-2]["name"], "n": 3 + k, "member": True,
                                           "friends": [{"id": p["id"], "name": p["name"], "photo": p["photo"]}
                                                       for p in PEOPLE[1 + k:3 + k]]}
                                          for k, c in enumerate(communities[:3])],
                  "friends": [{"user": {"id": p["id"], "name": p["name"], "photo": p["photo"]},
                               "room": communities[0]["channels"][-2]["id"], "with_me": False} for p in PEOPLE[1:4]],
                  "highlights": {"recommended": communities[0]["channels"][-2]["id"],
                                 "friends": communities[1]["channels"][-2]["id"]}}
    card = {"t": "profile:card", "id": "{{id}}", "bio": "Dev e forrozeira nas horas vagas.",
            "intro": "Faço mapas de feiras livres.", "bannerFrame": {"x": 0.5, "y": 0.4, "z": 1.2},
            "links": [{"kind": "github", "url": "https://github.com/luana-demo"},
                      {"kind": "website", "url": "https://luana.example"}],
            "highlight": {"kind": "project", "id": "0000000000000000", "title": "Mapa das feiras livres",
                          "url": "https://feiras.example", "cta": "learn"},
            "communities": [{"id": c["id"], "name": c["name"], "members": 20 + i} for i, c in enumerate(communities[:3])],
            "earned": ["pioneer", "streak-30"]}
    # 91 days of voice time (13 weeks for the activity chart), some days silent.
    stats = {"t": "profile:stats", "id": "{{id}}", "week_secs": 26_400, "streak": 12,
             "days": [0 if (i * 7919) % 5 == 0 else (i * 104_729) % 18_000 for i in range(91)],
             "today": "{{@day}}", "in_common": 2,
             "milestone": {"what": "hours", "n": 100, "congrats": 7}}
    rank = {"t": "rank:communities", "period": "week",
            "items": [{"pos": i + 1, "id": c["id"], "name": c["name"], "photo": "", "members": 20 + i,
                       "secs": 90_000 - i * 7_000} for i, c in enumerate(communities[:6])],
            "mine": {"id": communities[0]["id"], "pos": 1}}
    # My projects and my ad campaigns, with prices and a report.
    my_projects = {"t": "project:list", "key": "mine",
                   "items": [{"id": f"{i:016x}", "name": n, "description": d, "visibility": v, "role": r,
                              "owner": {"id": ME, "name": "Luana Pereira", "photo": "avatar:7"}, "reactions": 3 + i}
                             for i, (n, d, v, r) in enumerate([
                                 ("Mapa das feiras livres", "Onde e quando tem feira no Recife.", "public", "owner"),
                                 ("Catálogo de sementes", "Trocas de sementes crioulas.", "private", "owner"),
                                 ("Bot de previsão de ondas", "Aviso de ondas boas no Telegram.", "public", "editor")])]}
    campaign = lambda i, name, state, dest: {
        "id": f"cmp-{i}", "name": name, "objective": "joins", "destKind": "community", "dest": dest["id"],
        "destName": dest["name"], "destOk": True, "placements": ["feed", "explore"], "topics": ["musica"],
        "countries": ["BR"], "startAt": NOW - 86_400_000 * (3 - i), "endAt": NOW + 86_400_000 * (4 + i),
        "state": state, "budgetDaily": 1500, "freqCap": 3, "min": 50, "paid": state != "draft", "days": 7,
        "creatives": [{"id": f"cr-{i}", "image": ["cover-02", "cover-06", "cover-09"][i], "w": 1200, "h": 628, "title": name,
                       "text": "Chega mais, a roda é aberta.", "cta": "join"}],
        "impressions": 4200 - i * 1000, "clicks": 180 - i * 40, "updatedAt": NOW - i * 3_600_000}
    ads = {"t": "ad:list", "serving": True, "selfServe": True, "staff": False, "weekly": 15000, "threshold": 2000,
           "list": [campaign(0, "Forró de sexta", "running", communities[1]),
                    campaign(1, "Roda de leitura", "review", communities[2]),
                    campaign(2, "Meetup de Rust", "draft", communities[0])],
           "prices": {"feed": {"cents_per_day": 1500, "min_days": 1, "max_days": 30},
                      "explore": {"cents_per_day": 2500, "min_days": 3, "max_days": 90}}}
    report = {"t": "ad:report", "id": "{{id}}", "min": 50,
              "totals": {"impressions": 4200, "reach": 3100, "clicks": 180, "ctr": 4.3},
              "days": [{"day": NOW - d * 86_400_000, "impressions": 600 + d * 20, "clicks": 25} for d in range(7)],
              "placements": [{"placement": "feed", "impressions": 3000, "clicks": 140},
                             {"placement": "explore", "impressions": 1200, "clicks": 40}],
              "estimate": {"daysLive": 3, "budgetDaily": 1500, "notional": 4500},
              "money": {"charged": 0, "billing": False}}
    session = {
        "gateway": {"steps": []},
        "on": [
            {"on": "hello", "send": [welcome, {"t": "unread", "channels": unread}]},
            # Every home at once: the store files each under its owner.
            {"on": "pet:get", "send": [home, visit_home, egg_home]},
            {"on": "pet:hi", "send": {"t": "pet:hi", "owner": ME, "mood": "happy", "text": "Miau! Que bom te ver.",
                                      "pending": False}},
            *({"on": "members:list", "when": {"id": c["id"]}, "send": members_page(c)} for c in communities),
            {"on": "members:page", "send": rosters},
            {"on": "history", "pages": {"size": 50, "channels": {paged_channel: paged}}},
            {"on": "profile", "send": {"t": "profile:ok"}},
            {"on": "ping", "send": {"t": "pong"}},
            {"on": "feed:get", "send": {"t": "feed:list", "items": feed_items}},
            {"on": "home:get", "send": home_frame},
            {"on": "profile:get", "send": card},
            {"on": "profile:stats", "send": stats},
            {"on": "rank:communities", "send": rank},
            {"on": "project:list", "send": my_projects},
            {"on": "ad:list", "send": ads},
            {"on": "ad:report", "send": report},
        ],
        "http": [{"method": "GET", "path": "/api/zuna/device/code", "status": 404, "body": {"error": "not_found"}},
                 # The device's sign-in (scripts/demo hands the client a refresh token) renews here.
                 {"method": "POST", "path": "/api/zuna/token", "status": 200,
                  "body": {"access_token": "demo-access", "expires_in": 3600, "conta": SUMMARY}},
                 # One body serves the board list and every ranked list (routes ignore the query).
                 {"method": "GET", "path": "/api/zuna/rankings", "status": 200, "body": rankings},
                 {"method": "GET", "path": "/api/zuna/perfil/ajustes", "status": 200,
                  "body": {"aparecer_nos_rankings": True, "mostrar_criacoes": True, "pode_mudar": True}}],
    }
    pets_demo(session)
    overlay_demo(session, communities)
    live_and_wall_demo(session, communities, welcome)
    account_pages_demo(session)
    profile_demo(session)
    community_settings_demo(session)
    projects_demo(session, communities)
    chat_media_demo(session, communities, messages)
    composer_faces_demo(session, communities, welcome)
    wall_ui_demo(session)
    apps_demo(session, communities)
    explore_demo(session, communities, rank)
    ads_editor_demo(session, communities)
    user_actions_demo(session, communities, welcome, roster_of)
    as_the_user(session)
    json.dump(relative_times(session), sys.stdout, ensure_ascii=False, separators=(",", ":"))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
